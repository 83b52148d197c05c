#include "ui/track/TimeRuler.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/look/Attributes.h"
#include "ui/look/Skin.h"

namespace vt::ui {

namespace {

// The label font: the CJK sans whose line (ascent plus descent) is 16 pixels high.
QFont MakeLabelFont() {
    QFont font(QString::fromLatin1(kFontFamily));
    font.setWeight(QFont::Normal);
    font.setHintingPreference(QFont::PreferFullHinting);
    constexpr int kLineHeight = 16;
    for (int size = kLineHeight; size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= kLineHeight) break;
    }
    return font;
}

// Labels count in ten-thousandths of a second, the finest any mark step needs.
constexpr long long kTicksPerSecond = 10'000;

// "mm:ss.hh" as for whole seconds, with as many decimals as the step between marks needs
// (2, 3 or 4): "01:02.35", "00:00.005", "00:00.0005".
QString LabelText(long long ticks, int decimals) {
    long long fraction = ticks % kTicksPerSecond;
    for (int d = 4; d > decimals; --d) fraction /= 10;
    return QString::asprintf("%02lld:%02lld.%0*lld", ticks / kTicksPerSecond / 60, ticks / kTicksPerSecond % 60,
                             decimals, fraction);
}

// The decimals a multiple of `stepTicks` needs: never fewer than the two of whole seconds.
int DecimalsOf(long long stepTicks) {
    int decimals = 4;
    while (decimals > 2 && stepTicks % 10 == 0) {
        stepTicks /= 10;
        --decimals;
    }
    return decimals;
}

}  // namespace

TimeRuler::TimeRuler(QWidget* parent)
    : AttributeWidget(parent, QColor(0x55, 0x55, 0x55)), labelFont_(MakeLabelFont()) {
    setObjectName(QStringLiteral("timeruler"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(20);
    SetModel(nullptr);
}

void TimeRuler::SetModel(TrackViewModel* model) {
    QObject::disconnect(model_, nullptr, this, nullptr);
    model_ = model ? model : &ownModel_;
    if (layoutUnitWidth_ > 0) model_->SetPixelsPerUnit(layoutUnitWidth_);
    connect(model_, &TrackViewModel::scaleChanged, this, [this] { update(); });
    update();
}

bool TimeRuler::SetOwnAttribute(const QString& name, const QString& value) {
    if (name.compare(QLatin1String("offset"), Qt::CaseInsensitive) != 0) return false;
    layoutUnitWidth_ = ParseAttributeInt(value);
    model_->SetPixelsPerUnit(layoutUnitWidth_);
    return true;
}

double TimeRuler::MarkSeconds(double secondsPerUnit) {
    // A zoom step is its own mark step; a level between steps (the whole audio fitted to the
    // view) marks the next step above it, and beyond the table whole hours that divide a day
    // or whole days.
    constexpr double kSame = 1e-9;
    // Between the steps of 60 and 300 s (and of 300 and 900 s), whose ratio would leave a
    // fitted ruler of a few minutes with two labels, marks may also stand every 2 or 10 minutes.
    constexpr double kMarksBetweenSteps[] = {120, 600};
    double best = 0;
    for (const double step : TrackViewModel::kZoomSteps) {
        if (step >= secondsPerUnit * (1 - kSame)) {
            best = step;
            break;
        }
    }
    for (const double step : kMarksBetweenSteps) {
        if (step >= secondsPerUnit * (1 - kSame) && (best == 0 || step < best)) best = step;
    }
    if (best > 0) return best;
    for (const double hours : {2.0, 3.0, 6.0, 12.0}) {
        if (hours * 3600 >= secondsPerUnit * (1 - kSame)) return hours * 3600;
    }
    return std::ceil(secondsPerUnit * (1 - kSame) / 86400) * 86400;
}

std::vector<TimeRuler::Mark> TimeRuler::Marks(int width, int height, TrackScale scale, int fromX, int toX) {
    std::vector<Mark> marks;
    const int tickBottom = height - kTickGap;
    const double stepSeconds = scale.secondsPerUnit > 0 ? MarkSeconds(scale.secondsPerUnit) : 1;
    const long long stepTicks = std::max(1LL, std::llround(stepSeconds * kTicksPerSecond));
    const int decimals = DecimalsOf(stepTicks);
    // At a zoom step the marks stand on the unit edges exactly; between steps they are
    // further apart than a unit, at the nearest edge of their time.
    const bool onUnits = stepSeconds == scale.secondsPerUnit;
    const double spacing = onUnits ? scale.pixelsPerUnit : stepSeconds / scale.secondsPerUnit * scale.pixelsPerUnit;
    // A label reaches at most this far either side of its tick.
    constexpr int kReachLeft = 37;
    constexpr int kReachRight = 48;
    // The first mark whose label reaches fromX. Marks stand at content positions; the ruler
    // shows content from scale.originX on.
    const long long reach = static_cast<long long>(fromX) + scale.originX - kReachRight;
    const long long firstK = spacing >= 1 && reach > 0 ? static_cast<long long>(std::ceil(static_cast<double>(reach) / spacing)) : 0;
    for (long long k = firstK;; ++k) {
        const long long x = (onUnits ? scale.UnitX(k) : std::llround(static_cast<double>(k) * spacing)) - scale.originX;
        // Without a positive unit the scale cannot advance past the first mark.
        if (k > 0 && (scale.pixelsPerUnit <= 0 || x + 1 >= width)) break;
        if (x - kReachLeft > toX) break;
        const int xi = static_cast<int>(x);
        Mark mark;
        mark.k = static_cast<int>(k);
        mark.tick = QRect(QPoint(xi, 0), QPoint(xi, tickBottom - 1));
        if (k == 0) {
            mark.label = QRect(QPoint(xi, kLabelTop), QPoint(xi + 59, height - 1));  // its box ends at a fixed x
        } else if (x + 49 > width) {
            mark.label = QRect(QPoint(xi - 37, kLabelTop), QPoint(xi + 2, height - 1));
        } else {
            mark.label = QRect(QPoint(xi - 21, kLabelTop), QPoint(xi + 48, height - 1));
        }
        mark.text = LabelText(k * stepTicks, decimals);
        marks.push_back(mark);
    }
    return marks;
}

namespace {
// Every text keeps this many pixels from either end of the shown ruler.
constexpr int kInset = 2;
}  // namespace

int TimeRuler::TextLeft(const Mark& mark, int textWidth, int shownWidth) {
    const int inBox = std::min(mark.label.left(), mark.label.right() + 1 - textWidth);
    return std::max(std::min(inBox, shownWidth - kInset - textWidth), kInset);
}

int TimeRuler::ShownWidth() const {
    const double end = model_->AudioEndSeconds();
    if (!std::isfinite(end)) return width();
    const TrackScale scale = model_->Scale();
    const std::int64_t endX = scale.ContentXOf(end) - scale.originX;
    return static_cast<int>(std::clamp<std::int64_t>(endX, 0, width()));
}

void TimeRuler::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, background());
    painter.setFont(labelFont_);
    painter.setPen(Qt::white);
    const TrackScale scale = model_->Scale();
    // Only the marks that reach into the exposed area are drawn; an hour at one second per
    // unit has thousands of them.
    // The labels' digits stand on a line 2 pixels above the bottom (they have no descent);
    // TextLeft keeps each whole within the columns the panel shows.
    const QFontMetrics metrics(labelFont_);
    const int baseline = height() - kInset;
    const int shown = ShownWidth();
    for (const Mark& mark : Marks(shown, height(), scale, area.left(), area.right())) {
        const int left = TextLeft(mark, metrics.horizontalAdvance(mark.text), shown);
        painter.drawText(QPoint(left, baseline), mark.text);
        painter.fillRect(mark.tick, Qt::white);
    }
}

}  // namespace vt::ui
