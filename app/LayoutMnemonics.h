#pragma once
// Alt and a menu's letter work whichever keyboard layout is active: the
// menus' letters are Cyrillic, and with a Latin layout the key marked «П»
// reports "G". Such a key, with Alt on the menu bar or alone in an open
// menu, is taken as the Cyrillic letter of the standard Russian layout on
// the same key, when no item answers the Latin letter itself.

#include <QObject>

class QMenuBar;

class TLayoutMnemonics : public QObject {
    Q_OBJECT
public:
    // Watches the whole application's keys for `bar` and its menus.
    TLayoutMnemonics(QMenuBar* bar, QObject* parent);

    // The Cyrillic letter on the key that a Latin layout reports as `key`
    // (Qt::Key_A …, punctuation of the letter keys); 0 for none.
    static QChar CyrillicOnKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar* bar_;
};
