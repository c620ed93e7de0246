#include <QApplication>
#include <QLabel>

// Stands in until the packing-station window exists.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Stapelmaus – das Packfenster folgt."));
    label.setMinimumSize(480, 160);
    label.setAlignment(Qt::AlignCenter);
    label.show();
    return app.exec();
}
