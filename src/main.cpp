#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Telvana"));
    window.resize(400, 710);
    window.show();
    return app.exec();
}
