#pragma once

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <functional>
#include <utility>

class Hover;

// One segment of a SegmentPills row. Public for the row's tests and looks.
class SegmentButton : public QAbstractButton {
    Q_OBJECT

public:
    SegmentButton(const QString& title, QWidget* parent);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    bool hot() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Hover* hover_;
    bool selected_ = false;
};

// A segmented choice among titled values. The chosen value lives with the caller: the row
// reads it through the binding's getter and writes every click through its setter (also a
// click on the segment already chosen). Call sync() after the caller's value changed.
class SegmentPillsBase : public QWidget {
    Q_OBJECT

public:
    void sync();
    const QList<SegmentButton*>& segments() const { return segments_; }

signals:
    // After the binding was written by a click on the segment at `index`.
    void chosen(int index);

protected:
    SegmentPillsBase(const QStringList& titles, QWidget* parent);
    // The index of the option equal to the bound value, or -1 when none matches.
    virtual int selectedIndex() const = 0;
    virtual void write(int index) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QList<SegmentButton*> segments_;
};

template <class T> class SegmentPills final : public SegmentPillsBase {
public:
    struct Binding {
        std::function<T()> get;
        std::function<void(const T&)> set;
    };
    using Option = std::pair<T, QString>;

    SegmentPills(Binding selection, QList<Option> options, QWidget* parent = nullptr)
        : SegmentPillsBase(titlesOf(options), parent)
        , selection_(std::move(selection))
        , options_(std::move(options)) {
        sync();
    }

protected:
    int selectedIndex() const override {
        const T current = selection_.get();
        for (int i = 0; i < options_.size(); ++i) {
            if (options_[i].first == current) {
                return i;
            }
        }
        return -1;
    }
    void write(int index) override { selection_.set(options_[index].first); }

private:
    static QStringList titlesOf(const QList<Option>& options) {
        QStringList titles;
        for (const auto& option : options) {
            titles << option.second;
        }
        return titles;
    }

    Binding selection_;
    QList<Option> options_;
};
