#pragma once

// A draggable scrollbar over the whole right edge of an area, following one vertically
// scrolling view inside it, whatever that view's own scrollbar does.

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;

namespace tovix {

struct ScrollMetrics {
    double offset = 0;     // current offset
    double maxExtent = 0;  // largest offset
    double viewport = 0;   // visible height
};

// The thumb of a track `trackHeight` high; none when nothing is to be drawn.
struct ThumbGeometry {
    double top = 0;
    double length = 0;
    double travel = 0;
};
std::optional<ThumbGeometry> thumbGeometry(const std::optional<ScrollMetrics>& metrics, double trackHeight);
// The offset after a drag of `delta` pixels along the track.
double draggedOffset(const ScrollMetrics& metrics, const ThumbGeometry& thumb, double delta);

class FullHeightScrollbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripWidth = 16;

    // `view` scrolls inside `child`; the part takes ownership of `child`.
    FullHeightScrollbar(QAbstractScrollArea* view, QWidget* child, QWidget* parent = nullptr);

    const std::optional<ScrollMetrics>& metrics() const { return metrics_; }
    std::optional<ThumbGeometry> thumb() const;
    QWidget* strip() const { return strip_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readMetrics();
    void paintStrip();
    QPointer<QAbstractScrollArea> view_;
    QWidget* child_ = nullptr;
    QWidget* strip_ = nullptr;
    std::optional<ScrollMetrics> metrics_;
    std::optional<double> dragY_;
};

}  // namespace tovix
