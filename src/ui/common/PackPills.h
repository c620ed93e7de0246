#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <optional>

class Flow;

// One attribute of an article line as a pill: "Farbe: Rot" shows the key FARBE and the
// value Rot on an ink pill; a value that says there is nothing ("keine", "ohne", "-", ...)
// is drawn muted on ivory. Long values wrap inside the pill.
class AttributePill : public QWidget {
    Q_OBJECT

public:
    struct Parts {
        std::optional<QString> key; // upper-cased
        QString value;
        bool muted = false;
        bool operator==(const Parts&) const = default;
    };
    // How an attribute text splits into key and value.
    static Parts parse(const QString& attribute);
    // The lower-case words that mark a value as saying "nothing".
    static const QStringList& mutedWords();

    AttributePill(const QString& attribute, qreal size, QWidget* parent = nullptr);

    void setAttribute(const QString& attribute);
    void setSize(qreal size);
    QString attribute() const { return attribute_; }
    const Parts& parts() const { return parts_; }
    QColor fill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Geometry {
        QRectF key;
        QRectF value;
        QSizeF size;
        // The value fits on one line.
        bool oneLine = true;
    };
    Geometry layoutFor(qreal width) const;
    QFont keyFont() const;
    QFont valueFont() const;

    QString attribute_;
    Parts parts_;
    qreal size_;
};

// An article's attributes as a wrapping row of pills, 6 px apart; an empty list takes no
// space.
class PackPills : public QWidget {
    Q_OBJECT

public:
    PackPills(const QStringList& attrs, qreal size, QWidget* parent = nullptr);

    // Pills are kept by position: changed texts are updated in place, extra ones go.
    void setAttributes(const QStringList& attrs);
    void setSize(qreal size);
    QList<AttributePill*> pills() const { return pills_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    Flow* flow_;
    QList<AttributePill*> pills_;
    qreal size_;
};
