// The peer of the desk comparison: the least a Qt program needs to edit a
// module with Lua highlighting, a main window holding a QScintilla with its
// Lua lexer. The module named on the command line (Windows-1251) is read
// whole, decoded and given to the editor, which keeps it as UTF-8.
//
// Usage: desk_minimal [FILE]

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <cstdio>

#include "platform/CodePage.h"  // the code page's table alone, header-only

namespace {

QString FromWindows1251(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        *out++ = QChar(char16_t(codepage::ToUnicode(b)));
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* editor = new QsciScintilla();
    editor->setUtf8(true);
    editor->setEolMode(QsciScintilla::EolWindows);
    editor->setLexer(new QsciLexerLua(editor));
    window.setCentralWidget(editor);
    // The program's own first size, so that both show as much text.
    window.resize(870, 640);
    window.setWindowTitle(QStringLiteral("desk_minimal"));
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "desk_minimal: cannot read %s\n", argv[1]);
            return 2;
        }
        editor->setText(FromWindows1251(file.readAll()));
        window.setWindowTitle(QFileInfo(file).fileName() + QStringLiteral(" - desk_minimal"));
    }
    window.show();
    editor->setFocus();
    return app.exec();
}
