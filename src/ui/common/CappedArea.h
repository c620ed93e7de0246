#pragma once

#include <QScrollArea>

// A scroll area as tall as its content at its width, up to a cap; beyond the cap the content
// scrolls under a shown scroll bar. For bands above the packing table that may hold many
// entries: each entry keeps its own height and its buttons, and the table below keeps its room.
class CappedArea : public QScrollArea {
    Q_OBJECT

public:
    CappedArea(QWidget* content, int cap, QWidget* parent = nullptr);

    int cap() const { return cap_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight(int width) const;

    int cap_;
};
