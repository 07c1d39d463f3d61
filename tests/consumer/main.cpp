#include <filemanip.h>

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

// Prints the size of the folder given as argument, as the library measures it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTextStream(stdout) << vo::FileManip::size(path) << Qt::endl;
    return 0;
}
