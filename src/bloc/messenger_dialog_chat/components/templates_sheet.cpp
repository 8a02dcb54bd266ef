/*
 * Shows the response templates in a bottom sheet and reports the chosen text, or nothing, through
 * one callback. Each new state or language choice runs rebuild, which discards header and body and
 * builds them again from m_state and m_language. The body is a spinner, a hint or the filtered
 * list. A click on a text, the close button and the destructor all end the sheet, and m_finished
 * makes sure that just the first of them reports.
 */
#include "bloc/messenger_dialog_chat/components/templates_sheet.h"

#include "bloc/messenger_dialog_chat/components/dialog_style_widget.h"
#include "services/localization.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/loading_view.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

namespace telvana
{

namespace
{

using dialog_style::colour;
using dialog_style::sized;
using dialog_style::tintedIcon;

constexpr int kHeaderHeight = 40;
constexpr int kHeaderSide = 12;
constexpr int kTitleGap = 8;
constexpr int kHeaderVertical = 8;
constexpr int kListSide = 16;
constexpr int kListVertical = 8;
constexpr int kTextVertical = 4;
constexpr int kEmptySide = 40;
constexpr int kEmptyImageWidth = 50;
constexpr int kEmptyGap = 20;
constexpr int kLanguageIcon = 24;
constexpr int kCheckWidth = 16;
constexpr int kCornerRadius = 10;

// A template text: three lines at most, then an ellipsis; tappable.
class TemplateTextEntry : public QPushButton
{
public:
    // The button itself has no text: it supplies click and hover, while a child label shows the
    // shortened text over several lines.
    TemplateTextEntry(const QString &text, QWidget *parent)
        : QPushButton(parent)
        , m_text(text)
    {
        setObjectName(QStringLiteral("templateText"));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setFont(sized(font(), styles::getFontSizeSmall()));
        setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 8px; padding: %1px 0; }"
                           "QPushButton:hover { background: rgba(0,0,0,20); }")
                .arg(kTextVertical));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_label = new QLabel(this);
        m_label->setWordWrap(true);
        m_label->setFont(font());
        colour(m_label, QColor(0, 0, 0, qRound(0.8 * 255)));
        // Lets a press on the words reach the button under the label.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, kTextVertical, 0, kTextVertical);
        layout->addWidget(m_label);
    }
    QString fullText() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The line breaks depend on the width, so the text is cut again after each resize.
        QPushButton::resizeEvent(event);
        elide();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int lines = qMax(1, qMin(3, m_lines));
        // Follows the number of lines from the last cut, kept between 1 and 3. Two lines with a
        // spacing of 16 give 2 * 16 + 2 * 4 + 2 = 42 pixels.
        return { QPushButton::sizeHint().width(), lines * metrics.lineSpacing() + 2 * kTextVertical + 2 };
    }

private:
    // Fills line after line with as much text as the width takes, then stores the line count for
    // sizeHint.
    void elide()
    {
        const int width = qMax(1, this->width());
        const QFontMetrics metrics(font());
        // At most three lines: cut the text where the third line ends.
        QString shown;
        // Line breaks and runs of blanks become single blanks for display only; m_text keeps the
        // original.
        QString rest = m_text.simplified();
        m_lines = 0;
        while (!rest.isEmpty() && m_lines < 3) {
            int fit = rest.size();
            // At least one character is taken per line, so the loop ends even in a very narrow
            // widget.
            while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width)
                --fit;
            if (fit < rest.size()) {
                // Goes back to the last blank so that words stay whole. If 9 characters of "quick
                // replies for" fit, the blank at index 5 makes the line "quick" and leaves
                // "replies for". A single word that is too long is cut where the width ends.
                const int space = rest.left(fit).lastIndexOf(QLatin1Char(' '));
                if (space > 0)
                    fit = space;
            }
            ++m_lines;
            if (m_lines == 3 && fit < rest.size()) {
                // The third line gets all the remaining text, and the ellipsis marks what does not
                // fit.
                shown += metrics.elidedText(rest, Qt::ElideRight, width);
                rest.clear();
                break;
            }
            shown += rest.left(fit).trimmed();
            rest = rest.mid(fit).trimmed();
            if (!rest.isEmpty())
                shown += QLatin1Char('\n');
        }
        m_label->setText(shown);
        // The line count may have changed, so the layout has to ask for the size hint again.
        updateGeometry();
    }

    QString m_text;
    QLabel *m_label = nullptr;
    int m_lines = 1;
};

// The white sheet with rounded top corners.
class SheetBackground : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        // The shape reaches 10 pixels below the widget, which clips it: at a height of 400 the
        // lower curves would only start at 400, so the bottom corners look square.
        path.addRoundedRect(r.adjusted(0, 0, 0, kCornerRadius), kCornerRadius, kCornerRadius);
        painter.fillPath(path, QColor::fromRgba(AppColors::white));
    }
};

} // namespace

TemplatesSheet::TemplatesSheet(Done done, QWidget *parent)
    : QWidget(parent)
    , m_done(std::move(done))
{
    setObjectName(QStringLiteral("templatesSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *background = new SheetBackground(this);
    outer->addWidget(background);
    m_layout = new QVBoxLayout(background);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    const double half = styles::displayHeight() / 2;
    setMinimumHeight(qRound(half));
    // Without a state the sheet has neither header nor body; they appear with the first state
    // passed to render.
    render(std::nullopt);
}

TemplatesSheet::~TemplatesSheet()
{
    // A sheet destroyed without a choice still reports, so an owner waiting for the result gets
    // its answer.
    if (!m_finished && m_done) {
        m_finished = true;
        m_done(std::nullopt);
    }
}

void TemplatesSheet::render(const std::optional<TemplatesSheetState> &state)
{
    // The language filter is not touched, so it survives new data.
    m_state = state;
    rebuild();
}

void TemplatesSheet::rebuild()
{
    // The old widgets are hidden at once but deleted later from the event loop, because a rebuild
    // may start while one of their events is still being handled.
    if (m_header) {
        m_layout->removeWidget(m_header);
        m_header->hide();
        m_header->deleteLater();
        m_header = nullptr;
    }
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    // The button belonged to the old header, so its pointer must not be kept.
    m_languageButton = nullptr;
    m_texts.clear();
    m_names.clear();
    if (!m_state)
        return;

    // Header: "Close" at the left, the title centred, the language filter at the right.
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("templatesHeader"));
    m_header->setFixedHeight(kHeaderHeight + 2 * kHeaderVertical);
    m_header->setAttribute(Qt::WA_TranslucentBackground);
    auto *stack = new QStackedLayout(m_header);
    // Shows both layers at the same time, one over the other, so the title can be centred
    // regardless of the buttons.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(kHeaderSide, kHeaderVertical, kHeaderSide, kHeaderVertical);
    auto *titleLayer = new QWidget;
    auto *titleRow = new QHBoxLayout(titleLayer);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto *title = new ElidedLabel(translate("Response templates"), titleLayer);
    title->setObjectName(QStringLiteral("templatesTitle"));
    title->setFont(sized(title->font(), styles::getFontSizeLarge(), QFont::DemiBold));
    colour(title, AppColors::black75());
    title->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(title);
    titleLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *buttonLayer = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttonLayer);
    buttonRow->setContentsMargins(kHeaderSide, 0, kHeaderSide, 0);
    auto *closeButton = new QPushButton(translate("Close"), buttonLayer);
    closeButton->setObjectName(QStringLiteral("templatesClose"));
    closeButton->setFlat(true);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setFont(sized(closeButton->font(), styles::getFontSizeLarge()));
    closeButton->setStyleSheet(QStringLiteral("QPushButton { border: none; color: rgb(%1,%2,%3); }")
                                   .arg(qRed(AppColors::primary))
                                   .arg(qGreen(AppColors::primary))
                                   .arg(qBlue(AppColors::primary)));
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    buttonRow->addWidget(closeButton);
    buttonRow->addStretch(1);
    if (!m_state->templates.languagesList.isEmpty()) {
        m_languageButton = new QToolButton(buttonLayer);
        m_languageButton->setObjectName(QStringLiteral("templatesLanguage"));
        m_languageButton->setAutoRaise(true);
        m_languageButton->setCursor(Qt::PointingHandCursor);
        m_languageButton->setIconSize(QSize(kLanguageIcon, kLanguageIcon));
        m_languageButton->setIcon(SvgPicture::icon(AppIcons::kitIconPath(QStringLiteral("language")),
            QSize(kLanguageIcon, kLanguageIcon), AppColors::black75(), SvgPicture::Fit::Contain, 2.0));
        connect(m_languageButton, &QToolButton::clicked, this, [this] {
            // Built anew on each click so that the check mark matches the current language; it
            // deletes itself on closing instead of piling up under the sheet.
            QMenu *menu = buildLanguageMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_languageButton->mapToGlobal(QPoint(0, m_languageButton->height())));
        });
        buttonRow->addWidget(m_languageButton);
    }
    // The title stays centred on the header and keeps clear of the controls on
    // both sides, shortened with an ellipsis where the room between them is short.
    int side = closeButton->sizeHint().width();
    if (m_languageButton)
        side = std::max(side, m_languageButton->sizeHint().width());
    // The wider control sets the margin on both sides, which keeps the title centred. If "Close"
    // is 60 wide and the language button 30, each margin is 12 + 60 + 8 = 80.
    titleRow->setContentsMargins(kHeaderSide + side + kTitleGap, 0, kHeaderSide + side + kTitleGap, 0);
    stack->addWidget(buttonLayer);
    stack->addWidget(titleLayer);
    titleLayer->raise();
    // The buttons end up on top, so the title cannot cover them.
    buttonLayer->raise();
    m_layout->addWidget(m_header);

    // Body.
    if (m_state->isLoadingTemplates) {
        // The kit's centred spinner, as every other page shows a load.
        m_body = new LoadingView;
        m_body->setObjectName(QStringLiteral("templatesProgress"));
    } else if (m_state->templates.templates.isEmpty()) {
        // Reached only when no load is running, so the hint does not appear for a list still on
        // its way.
        m_body = new QWidget;
        m_body->setObjectName(QStringLiteral("templatesEmptyState"));
        auto *column = new QVBoxLayout(m_body);
        column->setContentsMargins(kEmptySide, 0, kEmptySide, 0);
        column->addStretch(1);
        column->addWidget(new SvgPicture(QStringLiteral("assets/images/chat/templates_empty.svg"), kEmptyImageWidth,
                              std::nullopt, SvgPicture::Fit::Contain, kEmptyImageWidth, m_body),
            0, Qt::AlignHCenter);
        column->addSpacing(kEmptyGap);
        auto *text
            = new QLabel(translate("Templates are quick replies for communicating with clients. They are currently "
                                   "not added. To activate, create them in your personal account in the Telvana "
                                   "section"),
                m_body);
        text->setObjectName(QStringLiteral("templatesEmptyText"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setFont(sized(text->font(), styles::getFontSizeLarge()));
        colour(text, QColor(0, 0, 0, 128));
        column->addWidget(text);
        column->addStretch(1);
    } else {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("templatesList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto *list = new QWidget(scroll);
        list->setObjectName(QStringLiteral("templatesListBody"));
        // The selector names this one widget, so the white background is not passed on to the
        // labels and buttons inside.
        list->setStyleSheet(QStringLiteral("#templatesListBody { background: white; }"));
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(kListSide, kListVertical, kListSide, kListVertical);
        column->setSpacing(0);
        // The filter applies here only. A language without texts gives a blank list, not the empty
        // state, which looks at the unfiltered templates.
        for (const TemplateListEntry &entry : templatesForLanguage(m_state->templates, m_language)) {
            column->addSpacing(kListVertical);
            if (entry.name) {
                auto *name = new QLabel(*entry.name, list);
                name->setObjectName(QStringLiteral("templateName"));
                name->setWordWrap(true);
                name->setFont(sized(name->font(), styles::getFontSizeMedium(), QFont::DemiBold));
                colour(name, AppColors::black75());
                column->addWidget(name);
                column->addSpacing(kListVertical);
                // Templates without a name add nothing here, so positions in m_names and in the
                // filtered entries can differ.
                m_names.append(*entry.name);
            }
            for (const QString &text : entry.texts) {
                auto *button = new TemplateTextEntry(text, list);
                // The handler keeps its own copy of the full text, since the entries end with the
                // loop; a click thus delivers the text uncut.
                connect(button, &QPushButton::clicked, this, [this, text] { chooseText(text); });
                column->addWidget(button);
                m_texts.append(text);
            }
            column->addSpacing(kListVertical);
        }
        // Keeps a short list at the top instead of spreading it over the height.
        column->addStretch(1);
        scroll->setWidget(list);
        m_body = scroll;
    }
    // The stretch gives the body all the height that the fixed header leaves.
    m_layout->addWidget(m_body, 1);
}

QMenu *TemplatesSheet::buildLanguageMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("templatesLanguageMenu"));
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: white; } QMenu::item { min-height: 44px; padding: 0 16px 0 8px; }"));
    QFont font = menu->font();
    font.setPointSizeF(styles::getFontSizeMedium());
    menu->setFont(font);
    const QIcon check(QPixmap::fromImage(SvgPicture::render(AppIcons::kitIconPath(QStringLiteral("check")),
        QSize(kCheckWidth, kCheckWidth), AppColors::black75(), SvgPicture::Fit::Contain, 2.0)));
    // Used only during this call, so capturing by reference is fine here; the triggered handler
    // runs later and copies the value.
    auto addEntry = [&](const QString &value, const QString &label) {
        QAction *action = menu->addAction(value == m_language ? check : QIcon(), label);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { selectLanguage(value); });
    };
    // The stored value stays "all" whatever the translated label says, so the comparison does not
    // depend on the interface language.
    addEntry(templatesAllLanguages, translate("All"));
    menu->addSeparator();
    if (m_state) {
        for (const QString &language : m_state->templates.languagesList)
            addEntry(language, language);
    }
    return menu;
}

void TemplatesSheet::selectLanguage(const std::optional<QString> &language)
{
    // No value means all languages. The filter must be set before the rebuild, which reads it.
    m_language = language.value_or(templatesAllLanguages);
    rebuild();
}

bool TemplatesSheet::showsProgress() const
{
    // The state is read from the body's object name, so this text and the one set in rebuild must
    // stay equal; the empty state works the same way.
    return m_body && m_body->objectName() == u"templatesProgress";
}

bool TemplatesSheet::showsEmptyState() const
{
    return m_body && m_body->objectName() == u"templatesEmptyState";
}

QList<QString> TemplatesSheet::listedTexts() const
{
    return m_texts;
}
QList<QString> TemplatesSheet::listedNames() const
{
    return m_names;
}

void TemplatesSheet::chooseText(const QString &text)
{
    if (m_finished)
        return;
    // Set before the route closes, so neither a second click nor the destructor reports again.
    m_finished = true;
    // Closing the route may destroy the sheet, so the callback is copied first and no member is
    // used afterwards.
    const Done done = m_done;
    const QString chosen = text; // the sheet may be gone once its route closes
    if (Navigator *navigator = Navigator::of(this))
        navigator->closeRouteOf(this);
    if (done)
        done(chosen);
}

// Ends the sheet like chooseText, but reports no text. QWidget::close is not virtual, so a call
// through a QWidget pointer does not come here.
void TemplatesSheet::close()
{
    if (m_finished)
        return;
    m_finished = true;
    const Done done = m_done;
    if (Navigator *navigator = Navigator::of(this))
        navigator->closeRouteOf(this);
    if (done)
        done(std::nullopt);
}

// The returned sheet is still blank; the caller fills it through render. The callback may destroy
// or outlive the sheet, so the pointer should not be used after it has run.
TemplatesSheet *showTemplatesSheet(QWidget *host, TemplatesSheet::Done done)
{
    auto *sheet = new TemplatesSheet(std::move(done));
    if (Navigator *navigator = Navigator::of(host)) {
        navigator->showBottomSheet(sheet, true);
    } else {
        sheet->setParent(host);
        // setParent hides a widget, so the sheet must be shown explicitly after it.
        sheet->show();
    }
    return sheet;
}

} // namespace telvana
