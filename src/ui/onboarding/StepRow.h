#pragma once

#include "ui/onboarding/WizardState.h"

#include <QAbstractButton>

class Hover;

// One row of the wizard's step rail: a numbered marker, the step's title and, while the
// connect step waits for Billbee's key, the caption "wartet auf Key". The whole rounded row
// is clickable; the rail disables the rows that cannot be entered.
class StepRow : public QAbstractButton {
    Q_OBJECT

public:
    using State = Onboarding::RailState;

    StepRow(Onboarding::Step step, State state, QWidget* parent = nullptr);

    Onboarding::Step step() const { return step_; }
    State state() const { return state_; }
    void setState(State state);
    // The marker's text: the step's number, "✓" once done.
    QString markText() const;
    bool hot() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int marker = 22;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QFont titleFont() const;

    Onboarding::Step step_;
    State state_;
    Hover* hover_;
};
