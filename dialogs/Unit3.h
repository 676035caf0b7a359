#pragma once
// The project properties dialog: created hidden at start, shown modeless by
// the Properties command.

#include <QDialog>

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};
