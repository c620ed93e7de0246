#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// What the step views of the wizard share.
namespace StepParts {

// The example address in the login fields.
inline const QString loginExample = QStringLiteral("shop@beispiel.de");

// A step view: a column whose spacing the frame sets per step.
QWidget* stepColumn(QWidget* parent);
QVBoxLayout* columnOf(QWidget* step);
// A step view that opens with its heading and introduction.
QWidget* titledStep(const QString& title, const QString& intro, QWidget* parent);

// The logo scaled to fit `width` × `height` (sharp on high-density screens); null when the
// logo file is missing.
QLabel* logo(int width, int height, QWidget* parent);

// The opening row of the welcome and done steps: the logo `logoWidth` wide (left out when it
// is missing) and beside it, centred as one block, a large title and an introduction.
void addGreeting(QWidget* step, int logoWidth, const QString& title, const QString& intro);

} // namespace StepParts
