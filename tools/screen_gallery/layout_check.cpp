/*
 * Measures a built page for text and widgets that are cut off, and keeps a list of accepted
 * exceptions. layoutProblems first holds the page against the window, then walks the widgets from
 * parents to children and runs the checks in turn: geometry, then label, button or field, then
 * painted text. For the last it renders the widget into TextProbe, whose engine notes where each
 * text lands. The first finding settles a widget, and what lies under it is left out.
 * LayoutAllowList must be loaded before allows is asked; allows marks the entries it uses, and
 * unused then tells which ones matched nothing.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QTextStream>
#include <QToolButton>
#include <QWidget>
#include <QtMath>
#include <algorithm>

namespace telvana::gallery
{

namespace
{

// A pixel of rounding is not a cut.
constexpr int kSlack = 1;

QString ownName(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return name;
}

// Names beginning with qt_ are those Qt gives to its own inner widgets, such as the viewport of a
// scroll area; they would not help to find a place in the page.
bool named(const QWidget *widget)
{
    return !widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_"));
}

// Builds the name a problem is reported under. A widget without a name of its own is told by the
// nearest named widget above it, or by root: a QLabel inside an unnamed box in QFrame#card becomes
// QLabel<QFrame#card.
QString widgetName(const QWidget *widget, const QWidget *root)
{
    if (named(widget) || widget == root)
        return ownName(widget);
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (named(up) || up == root)
            return ownName(widget) + QLatin1Char('<') + ownName(up);
    }
    return ownName(widget);
}

QString shortText(const QString &text)
{
    QString plain = text;
    plain.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QString());
    plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // At most 40 characters come out: a text of 41 keeps its first 39 and gets one ellipsis
    // character.
    return plain.size() > 40 ? plain.left(39) + QChar(0x2026) : plain;
}

// The effective minimum of a widget inside a layout.
QSize minimumOf(const QWidget *widget)
{
    // Follows the rules a layout applies. A policy without the shrink flag cannot go below the
    // size hint, an ignored one asks for nothing, and an explicit minimum beats both. With a Fixed
    // width, a size hint of 120 counts even if the minimum hint is 40; setMinimumWidth(80) makes
    // it 80.
    QSize hint = widget->minimumSizeHint();
    const QSizePolicy policy = widget->sizePolicy();
    if (!(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag))
        hint.setWidth(widget->sizeHint().width());
    if (!(policy.verticalPolicy() & QSizePolicy::ShrinkFlag))
        hint.setHeight(widget->sizeHint().height());
    if (policy.horizontalPolicy() == QSizePolicy::Ignored)
        hint.setWidth(0);
    if (policy.verticalPolicy() == QSizePolicy::Ignored)
        hint.setHeight(0);
    const QSize set = widget->minimumSize();
    return QSize(set.width() > 0 ? set.width() : hint.width(), set.height() > 0 ? set.height() : hint.height());
}

// The deepest shown widget that alone asks for more width than the window has.
const QWidget *widestDemand(const QWidget *from, int width)
{
    for (const QObject *child : from->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        if (!widget || widget->isWindow() || !widget->isVisible())
            continue;
        // The first child that is too wide is followed down. If no child is too wide by itself,
        // from is the answer: the demand then arises there, for instance from several children
        // side by side.
        if (minimumOf(widget).width() > width + kSlack)
            return widestDemand(widget, width);
    }
    return from;
}

// A viewport counts only along an axis it can scroll. With the bar set to always off, content past
// that edge is treated as cut, like in any other parent.
bool isScrollViewport(const QWidget *widget, Qt::Orientation orientation)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    if (!area || area->viewport() != widget)
        return false;
    const Qt::ScrollBarPolicy policy
        = orientation == Qt::Vertical ? area->verticalScrollBarPolicy() : area->horizontalScrollBarPolicy();
    return policy != Qt::ScrollBarAlwaysOff;
}

bool elided(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.endsWith(QChar(0x2026)) || trimmed.endsWith(QLatin1String("..."));
}

QString labelProblem(const QLabel *label)
{
    if (label->text().isEmpty() || label->property("telvanaElides").toBool())
        return {};
    const QRect box = label->contentsRect();
    if (!label->wordWrap()) {
        // Without wrapping, the minimum size hint of a QLabel is the room its full text needs,
        // margins included, so it is compared with the full width and not with box.
        const QSize need = label->minimumSizeHint();
        if (need.width() > label->width() + kSlack)
            return QStringLiteral("text \"%1\" needs %2 px, has %3 px%4")
                .arg(shortText(label->text()))
                .arg(need.width())
                .arg(label->width())
                .arg(elided(label->text()) ? QStringLiteral(" (shortened too little)") : QString());
        if (need.height() > label->height() + kSlack)
            return QStringLiteral("text \"%1\" needs %2 px of height, has %3 px")
                .arg(shortText(label->text()))
                .arg(need.height())
                .arg(label->height());
        return {};
    }
    // A wrapped text: its longest word must fit across, and all its lines down.
    const QSize narrowest = label->minimumSizeHint();
    if (narrowest.width() > label->width() + kSlack)
        return QStringLiteral("a word of \"%1\" needs %2 px, has %3 px")
            .arg(shortText(label->text()))
            .arg(narrowest.width())
            .arg(label->width());
    const int tall = label->heightForWidth(label->width());
    if (tall > label->height() + kSlack && box.height() > 0)
        return QStringLiteral("wrapped text \"%1\" needs %2 px of height, has %3 px")
            .arg(shortText(label->text()))
            .arg(tall)
            .arg(label->height());
    return {};
}

QString buttonProblem(QAbstractButton *button)
{
    const QString text = button->text();
    // A button that shortens its own label is measured by what it paints.
    if (text.isEmpty() || button->property("telvanaElides").toBool())
        return {};
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        // The style works out the area inside frame and padding from this option, so it must carry
        // the same text, icon and flat state as the button.
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = text;
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        const QRect contents = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        const QFontMetrics metrics(push->font());
        int need = 0;
        int lines = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            need = std::max(need, metrics.horizontalAdvance(line));
            ++lines;
        }
        // An icon adds its width and a gap of 4 px: 80 px of text with a 20 px icon need 104.
        if (!push->icon().isNull())
            need += push->iconSize().width() + 4;
        if (need > contents.width() + kSlack)
            return QStringLiteral("text \"%1\" needs %2 px, has %3 px")
                .arg(shortText(text))
                .arg(need)
                .arg(contents.width());
        if (lines * metrics.height() > push->height() + kSlack)
            return QStringLiteral("text \"%1\" needs %2 px of height, has %3 px")
                .arg(shortText(text))
                .arg(lines * metrics.height())
                .arg(push->height());
        return {};
    }
    // The size hint is used as the measure only for these stock classes. Other buttons may paint
    // as they like; they get an empty answer here and are judged by paintedTextProblem.
    const bool stock = qobject_cast<QToolButton *>(button) || qobject_cast<QCheckBox *>(button)
        || qobject_cast<QRadioButton *>(button);
    if (!stock)
        return {};
    if (qobject_cast<QToolButton *>(button)
        && static_cast<QToolButton *>(button)->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return {};
    const QSize need = button->sizeHint();
    if (need.width() > button->width() + kSlack)
        return QStringLiteral("text \"%1\" needs %2 px, has %3 px")
            .arg(shortText(text))
            .arg(need.width())
            .arg(button->width());
    return {};
}

QString fieldProblem(const QLineEdit *field)
{
    // Typed text scrolls inside the field, so only the hint of an empty field is measured.
    if (!field->text().isEmpty() || field->placeholderText().isEmpty())
        return {};
    // What the field leaves for its text: its frame and margins taken off.
    const QMargins margins = field->textMargins();
    // Frame and inner margins are taken as 8 px, or 4 without a frame. A framed field 200 px wide
    // without text margins leaves 192; a hint of 193 passes thanks to kSlack, one of 194 is
    // reported.
    const int room = field->width() - margins.left() - margins.right() - (field->hasFrame() ? 8 : 4);
    const int need = field->fontMetrics().horizontalAdvance(field->placeholderText());
    if (need > room + kSlack && !elided(field->placeholderText()))
        return QStringLiteral("hint \"%1\" needs %2 px, has %3 px")
            .arg(shortText(field->placeholderText()))
            .arg(need)
            .arg(room);
    return {};
}

// A paint device that keeps no pixels: it records where each text is put and
// the clip it is drawn in, so text that a widget paints itself can be measured.
class TextProbeEngine : public QPaintEngine
{
public:
    struct Text {
        QString text;
        QRectF box; // in device pixels
        QRectF clip; // the painter's clip in device pixels, empty when it has none
    };

    // By claiming all features the engine gets text and transforms handed over as they are,
    // instead of QPainter replacing them with something it emulates.
    TextProbeEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override { }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawRects(const QRect *, int) override { }
    void drawRects(const QRectF *, int) override { }
    void drawLines(const QLine *, int) override { }
    void drawLines(const QLineF *, int) override { }
    void drawEllipse(const QRectF &) override { }
    void drawEllipse(const QRect &) override { }
    void drawPath(const QPainterPath &) override { }
    void drawPoints(const QPointF *, int) override { }
    void drawPoints(const QPoint *, int) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // Box and clip are mapped with the same transform, so they can be compared with each other
        // and with the size of the widget, whatever translation or scale it painted with.
        const QTransform transform = painter()->combinedTransform();
        // The blank that ends a wrapped line hangs past the edge unseen.
        const QString text = item.text();
        qsizetype shown = text.size();
        while (shown > 0 && text.at(shown - 1).isSpace())
            --shown;
        const double blank = QFontMetricsF(item.font()).horizontalAdvance(text.mid(shown));
        // p lies on the baseline, so the top of the box is one ascent above it. An item 46 px wide
        // that ends in a 4 px blank gets a box 42 px wide.
        const QRectF box(
            p.x(), p.y() - item.ascent(), std::max(0.0, item.width() - blank), item.ascent() + item.descent());
        QRectF clip;
        if (painter()->hasClipping())
            clip = transform.mapRect(painter()->clipBoundingRect());
        texts.push_back({ item.text(), transform.mapRect(box), clip });
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<Text> texts;
};

// Stands in for the widget during render, with the same size and resolution, so fonts given in
// points come out in the same pixel size as in the widget.
class TextProbe : public QPaintDevice
{
public:
    explicit TextProbe(const QWidget *like)
        : m_size(like->size())
        , m_dpiX(like->logicalDpiX())
        , m_dpiY(like->logicalDpiY())
    {
    }
    QPaintEngine *paintEngine() const override { return &m_engine; }
    TextProbeEngine &engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / (10 * m_dpiX);
        case PdmHeightMM:
            return m_size.height() * 254 / (10 * m_dpiY);
        case PdmNumColors:
            return 0xffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDevicePixelRatio:
            // A ratio of 1 makes device pixels equal to the widget's own, which lets the recorded
            // boxes be held against widget->size().
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    // Mutable because paintEngine is const in QPaintDevice but has to hand out a pointer that can
    // be written through.
    mutable TextProbeEngine m_engine;
};

bool editsText(const QWidget *widget)
{
    // Looks at the widget and its parent, and climbs further only through scroll areas. This
    // catches the viewport of a QTextEdit, which does the painting while the edit is its parent. A
    // widget placed on that viewport does not count as editable.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
            || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
        if (w != widget && !qobject_cast<const QAbstractScrollArea *>(w))
            break;
    }
    return false;
}

// Text the widget paints itself, cut by its own edge or by the clip it
// painted it in.
QString paintedTextProblem(QWidget *widget)
{
    if (editsText(widget))
        return {};
    QGraphicsEffect *effect = widget->graphicsEffect();
    const bool effectOn = effect && effect->isEnabled();
    // An effect paints through an off-screen picture the probe would not see.
    if (effectOn)
        effect->setEnabled(false);
    TextProbe probe(widget);
    // The empty flags leave children out, so each text found belongs to this widget; the children
    // get their own turn in layoutProblems.
    widget->render(&probe, QPoint(), QRegion(), QWidget::RenderFlags());
    if (effectOn)
        effect->setEnabled(true);
    const QRectF own(QPointF(0, 0), QSizeF(widget->size()));
    for (const TextProbeEngine::Text &text : probe.engine().texts) {
        if (text.text.trimmed().isEmpty())
            continue;
        QRectF room = own;
        if (!text.clip.isEmpty())
            room = room.intersected(text.clip);
        // Text painted wholly outside its clip is not shown at all, not cut.
        if (!room.intersects(text.box))
            continue;
        // What a viewport cuts along the direction it scrolls is only out of view.
        const double across = isScrollViewport(widget, Qt::Horizontal)
            ? 0
            : std::max(room.left() - text.box.left(), text.box.right() - room.right());
        const double down = isScrollViewport(widget, Qt::Vertical)
            ? 0
            : std::max(room.top() - text.box.top(), text.box.bottom() - room.bottom());
        // The message gives widths, not the overhang: a 50 px text starting at 60 in a room of 100
        // px is cut by 10, yet reads as needing 50 and having 100. In such a case the position is
        // the cause.
        if (across > 1.5)
            return QStringLiteral("painted text \"%1\" needs %2 px, has %3 px")
                .arg(shortText(text.text))
                .arg(qCeil(text.box.width()))
                .arg(qFloor(std::max(0.0, room.width())));
        // Looser than the limit across: the box spans the full ascent and descent, and many
        // letters leave part of that blank.
        if (down > 2.5)
            return QStringLiteral("painted text \"%1\" needs %2 px of height, has %3 px")
                .arg(shortText(text.text))
                .arg(qCeil(text.box.height()))
                .arg(qFloor(std::max(0.0, room.height())));
    }
    return {};
}

// Where the widget leaves its parent: empty when it stays inside.
QString outsideParent(const QWidget *widget)
{
    // The caller passes only descendants of root that are not windows, so a parent exists, and
    // geometry and rect share its coordinates. In a parent 100 px wide, a child at x 40 with width
    // 70 ends at 109 against 99 and gives "10 px right".
    const QWidget *parent = widget->parentWidget();
    const QRect inner = parent->rect();
    const QRect box = widget->geometry();
    QStringList sides;
    if (!isScrollViewport(parent, Qt::Horizontal)) {
        if (box.left() < inner.left() - kSlack)
            sides << QStringLiteral("%1 px left").arg(inner.left() - box.left());
        if (box.right() > inner.right() + kSlack)
            sides << QStringLiteral("%1 px right").arg(box.right() - inner.right());
    }
    if (!isScrollViewport(parent, Qt::Vertical)) {
        if (box.top() < inner.top() - kSlack)
            sides << QStringLiteral("%1 px above").arg(inner.top() - box.top());
        if (box.bottom() > inner.bottom() + kSlack)
            sides << QStringLiteral("%1 px below").arg(box.bottom() - inner.bottom());
    }
    if (sides.isEmpty())
        return {};
    return QStringLiteral("sliced by %1 (%2)").arg(ownName(parent), sides.join(QStringLiteral(", ")));
}

// A widget the page must never hide (the dial pad's call key) shows whole:
// no parent, scroll areas included, cuts any of it.
QString hiddenPart(const QWidget *widget, const QWidget *root)
{
    if (!widget->property("telvanaKeepInView").toBool())
        return {};
    // Everything is brought into the coordinates of root and cut down by each parent in turn,
    // including the scroll viewports that outsideParent lets pass. A widget scrolled fully out of
    // view reports 0x0.
    const QRect own(widget->mapTo(root, QPoint(0, 0)), widget->size());
    QRect shown = own;
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        shown &= QRect(up->mapTo(root, QPoint(0, 0)), up->size());
        if (up == root)
            break;
    }
    if (shown == own)
        return {};
    return QStringLiteral("must show whole, shows %1x%2 of %3x%4 px")
        .arg(shown.width())
        .arg(shown.height())
        .arg(own.width())
        .arg(own.height());
}

} // namespace

// Expects root laid out at its final size, since the checks read the current geometry. Each pass
// over a widget yields at most one problem, and an empty result means that none was found.
std::vector<LayoutProblem> layoutProblems(QWidget *root, int windowWidth, int windowHeight)
{
    std::vector<LayoutProblem> problems;
    if (root->width() > windowWidth + kSlack || root->height() > windowHeight + kSlack) {
        const QSize need = minimumOf(root);
        // widestDemand looks at width alone, so a page that is only too tall is named after root,
        // unless some child also asks for too much width.
        const QWidget *culprit = widestDemand(root, windowWidth);
        problems.push_back({ widgetName(culprit, root),
            QStringLiteral("the page needs %1x%2 px, the window is %3x%4 px")
                .arg(std::max(need.width(), root->width()))
                .arg(std::max(need.height(), root->height()))
                .arg(windowWidth)
                .arg(windowHeight) });
    }
    // Holds the widgets already reported, and hides the function named inside this one. A cut high
    // up often shows again in what lies below, so reportedAbove leaves out everything under a
    // reported widget.
    QSet<const QWidget *> named;
    const auto reportedAbove = [&named](const QWidget *widget) {
        for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (named.contains(up))
                return true;
        }
        return false;
    };
    // Parents come before their children in this list.
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // isVisibleTo asks whether the widget would show if root did, so the answer does not
        // depend on root being on the screen.
        if (widget->isWindow() || !widget->isVisibleTo(root) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (reportedAbove(widget))
            continue;
        // The order sets which message wins, as each later check runs only while what is empty.
        // paintedTextProblem comes last and also runs for labels, buttons and fields that passed
        // their own check.
        QString what = outsideParent(widget);
        if (what.isEmpty())
            what = hiddenPart(widget, root);
        if (what.isEmpty()) {
            if (auto *label = qobject_cast<QLabel *>(widget))
                what = labelProblem(label);
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                what = buttonProblem(button);
            else if (auto *field = qobject_cast<QLineEdit *>(widget))
                what = fieldProblem(field);
        }
        if (what.isEmpty())
            what = paintedTextProblem(widget);
        if (what.isEmpty())
            continue;
        named.insert(widget);
        problems.push_back({ widgetName(widget, root), what });
    }
    return problems;
}

// Appends to m_entries and stops at the first bad line, keeping the entries read before it. error
// must point to a string; it is written only on failure.
bool LayoutAllowList::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++number;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // The widget field holds '#' too (Class#name): the reason starts at " # ".
        const qsizetype reasonAt = trimmed.indexOf(QLatin1String(" # "));
        if (reasonAt < 0 || trimmed.mid(reasonAt + 3).trimmed().isEmpty()) {
            *error = QStringLiteral("%1:%2: an entry needs a reason after \" # \"").arg(path).arg(number);
            return false;
        }
        // Several blanks between fields count as one. The line "dialog_templates uk 320
        // QLabel#title # long word" gives the four fields dialog_templates, uk, 320 and
        // QLabel#title.
        const QStringList fields = trimmed.left(reasonAt).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() != 4) {
            *error = QStringLiteral("%1:%2: want \"screen language width widget # reason\"").arg(path).arg(number);
            return false;
        }
        m_entries.push_back({ fields[0], fields[1], fields[2], fields[3], trimmed });
    }
    return true;
}

bool LayoutAllowList::allows(const QString &screen, const QString &language, int width, const QString &widget)
{
    const auto fits = [](const QString &pattern, const QString &value) {
        // Only a lone * stands for anything; dialog_* would match just that very text. The width
        // is compared as text too, so 320 matches "320" but not "0320".
        return pattern == QLatin1String("*") || pattern == value;
    };
    bool any = false;
    // There is no early return: every matching entry is marked, so one that overlaps another is
    // not listed as unused.
    for (Entry &entry : m_entries) {
        if (fits(entry.screen, screen) && fits(entry.language, language) && fits(entry.width, QString::number(width))
            && fits(entry.widget, widget)) {
            entry.used = true;
            any = true;
        }
    }
    return any;
}

// Meaningful only once allows has been asked about all the problems of a run, since an entry
// counts as unused until then. The lines come back trimmed, in the order they were loaded.
QStringList LayoutAllowList::unused() const
{
    QStringList lines;
    for (const Entry &entry : m_entries) {
        if (!entry.used)
            lines << entry.line;
    }
    return lines;
}

} // namespace telvana::gallery
