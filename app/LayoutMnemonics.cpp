/*
 * Maps key presses made on a Latin layout onto the Cyrillic mnemonics of the menus. The
 * constructor installs the filter on the whole application, so eventFilter sees every key press.
 * CyrillicOnKey names the letter of the Russian layout on the same key, and ItemWithLetter finds a
 * visible item whose mnemonic is that letter. In an open menu, the matching item is triggered or
 * its submenu is opened. With Alt in the main window, the matching menu of the bar becomes active.
 * Whenever an item answers the key's own letter, the event passes on untouched.
 */
#include "app/LayoutMnemonics.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// The item of `actions` whose mnemonic is `letter` (any case); nullptr.
QAction* ItemWithLetter(const QList<QAction*>& actions, QChar letter) {
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString text = a->text();
        // "&&" is a literal ampersand, so both characters are skipped. In "A && &B", the mnemonic
        // found is 'B'.
        for (qsizetype k = 0; k + 1 < text.size(); ++k) {
            if (text[k] != QLatin1Char('&')) continue;
            if (text[k + 1] == QLatin1Char('&')) {
                ++k;
                continue;
            }
            if (text[k + 1].toLower() == letter.toLower()) return a;
            // Only the first single "&" counts. A mismatch there ends the search in this item.
            break;
        }
    }
    return nullptr;
}

}  // namespace

TLayoutMnemonics::TLayoutMnemonics(QMenuBar* bar, QObject* parent) : QObject(parent), bar_(bar) {
    qApp->installEventFilter(this);
}

QChar TLayoutMnemonics::CyrillicOnKey(int key) {
    // The standard Russian layout (ЙЦУКЕН) over the US one, key by key.
    static const struct {
        int key;
        char16_t letter;
    } keys[] = {
        {Qt::Key_Q, u'й'},        {Qt::Key_W, u'ц'},         {Qt::Key_E, u'у'},           {Qt::Key_R, u'к'},
        {Qt::Key_T, u'е'},        {Qt::Key_Y, u'н'},         {Qt::Key_U, u'г'},           {Qt::Key_I, u'ш'},
        {Qt::Key_O, u'щ'},        {Qt::Key_P, u'з'},         {Qt::Key_BracketLeft, u'х'}, {Qt::Key_BracketRight, u'ъ'},
        {Qt::Key_A, u'ф'},        {Qt::Key_S, u'ы'},         {Qt::Key_D, u'в'},           {Qt::Key_F, u'а'},
        {Qt::Key_G, u'п'},        {Qt::Key_H, u'р'},         {Qt::Key_J, u'о'},           {Qt::Key_K, u'л'},
        {Qt::Key_L, u'д'},        {Qt::Key_Semicolon, u'ж'}, {Qt::Key_Apostrophe, u'э'},  {Qt::Key_Z, u'я'},
        {Qt::Key_X, u'ч'},        {Qt::Key_C, u'с'},         {Qt::Key_V, u'м'},           {Qt::Key_B, u'и'},
        {Qt::Key_N, u'т'},        {Qt::Key_M, u'ь'},         {Qt::Key_Comma, u'б'},       {Qt::Key_Period, u'ю'},
        {Qt::Key_QuoteLeft, u'ё'}};
    for (const auto& k : keys)
        if (k.key == key) return QChar(k.letter);
    return {};
}

bool TLayoutMnemonics::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is masked out, so capital letters from Shift are treated like the bare key.
    const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QChar letter = CyrillicOnKey(key->key());
    if (letter.isNull()) return false;
    // In an open menu a letter alone (or with Alt) picks its item.
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        // With Ctrl or Meta, the key is left to the shortcuts.
        if (mods & ~Qt::AltModifier) return false;
        // The letter the key really typed comes first. If an item has it, Qt's own menu handling
        // takes the key.
        if (ItemWithLetter(menu->actions(), key->text().isEmpty() ? QChar() : key->text()[0])) return false;
        QAction* item = ItemWithLetter(menu->actions(), letter);
        if (!item || !item->isEnabled()) return false;
        if (item->menu()) {
            menu->setActiveAction(item);
            // actionGeometry is in the menu's coordinates. Adding the menu's position places the
            // submenu at the item's top-right corner on screen.
            item->menu()->popup(menu->actionGeometry(item).topRight() + menu->pos());
        } else {
            menu->hide();
            item->trigger();
        }
        // Returning true consumes the key, so no widget also receives it.
        return true;
    }
    // Alt and a letter in the main window: the menu bar's menu of that letter.
    if (mods != Qt::AltModifier || !bar_ || !bar_->isVisible() || bar_->window() != QApplication::activeWindow())
        return false;
    // The same press reaches the filter once per object it travels through. Only the focus widget
    // or the window itself acts on it.
    if (watched != QApplication::focusWidget() && watched != bar_->window()) return false;
    // Qt's letter key codes equal the capital Latin letters, so Qt::Key_G gives 'g'.
    const QChar latin = QChar(key->key()).toLower();
    if (ItemWithLetter(bar_->actions(), latin)) return false;
    QAction* menu = ItemWithLetter(bar_->actions(), letter);
    if (!menu || !menu->isEnabled()) return false;
    bar_->setActiveAction(menu);
    return true;
}
