#pragma once

#include "ui/theme/KeyFocus.h"

#include <QAbstractButton>
#include <QUrl>

class Hover;

// A link in a list cell: the text in Brand::honeyInk with a small "arrow.up.right" behind it,
// underlined only while the pointer is over this link, with the hand cursor. A click opens
// the address in the browser. The text is shortened in the middle when the cell is narrow.
class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    LinkButton(const QFont& font, int arrowSpacing, QWidget* parent = nullptr);

    void setLink(const QString& text, const QUrl& url);
    QUrl url() const { return url_; }
    bool underlined() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int arrowSize = 9;
    // The room between the edge and the text: the focus ring lies there, outside the text.
    static constexpr int ringRoom = int(KeyFocus::markWidth) + 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Hover* hover_;
    QUrl url_;
    int arrowSpacing_;
};
