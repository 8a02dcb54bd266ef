/*
 * Builds the heading, checkbox row, drop-down and divider that settings pages are put together
 * from. Each labelled control keeps its translation key and sets its text again in a
 * language-change callback, and picks its text style anew on each resize. The checkbox and the
 * drop-down report user changes through a function given at construction. Their setters raise
 * m_syncing around the change, so a page can draw a state into them without getting it back as a
 * user's change.
 */
#include "bloc/settings/components/settings_controls_widget.h"

#include "services/localization.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/retranslate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// Writes a colour in style sheet form with alpha on the 0 to 255 scale, so black with alpha 153
// becomes rgba(0,0,0,153).
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

SettingsHeadingWidget::SettingsHeadingWidget(const char *titleKey, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 4);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    // The callback outlives this constructor, so it captures its own QString copy of the key and
    // not the pointer.
    const QString key = QString::fromUtf8(titleKey);
    retranslateOnLanguageChange(this, [this, key] { m_label->setText(translate(key)); });
    BuildContextExtension::textStyleForSettingsTitle(BuildContextExtension(this).displayWidth()).applyTo(m_label);
}

QString SettingsHeadingWidget::shownText() const
{
    return m_label->text();
}

// The title style depends on the width, so the one applied in the constructor has to be chosen
// again when the size changes.
void SettingsHeadingWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    BuildContextExtension(this).textStyleForSettingsTitle().applyTo(m_label);
}

SettingsCheckboxWidget::SettingsCheckboxWidget(
    const char *titleKey, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_box(new QCheckBox(this))
    , m_text(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    // Top alignment keeps the box beside the first line when the title wraps, and the title's
    // stretch of 1 gives it the rest of the row.
    layout->addWidget(m_box, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    m_text->setWordWrap(true);
    m_text->setCursor(Qt::PointingHandCursor);
    m_text->installEventFilter(this);
    m_box->setCursor(Qt::PointingHandCursor);
    // Once the indicator is styled, Qt no longer draws the native tick, so the checked rule has to
    // supply its own image.
    m_box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 12px; }"
                                        " QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %1; "
                                        "border-radius: 2px; background: white; }"
                                        " QCheckBox::indicator:checked { background: %2; border-color: %2; image: "
                                        "url(:/assets/images/settings_menu/check_white.svg); }")
                             .arg(rgba(AppColors::black60()), rgba(QColor::fromRgba(AppColors::primary))));
    const QString key = QString::fromUtf8(titleKey);
    retranslateOnLanguageChange(this, [this, key] { m_text->setText(translate(key)); });
    BuildContextExtension(this).textStyleForSettingsSubTitle().applyTo(m_text);
    // The callback may be empty, in which case a toggle changes only the box.
    connect(m_box, &QCheckBox::toggled, this, [this, onChanged = std::move(onChanged)](bool checked) {
        if (!m_syncing && onChanged)
            onChanged(checked);
    });
}

// QCheckBox emits toggled inside setChecked() when the value differs, so the flag has to be up
// during the call and down again right after it.
void SettingsCheckboxWidget::setChecked(bool checked)
{
    m_syncing = true;
    m_box->setChecked(checked);
    m_syncing = false;
}

bool SettingsCheckboxWidget::isChecked() const
{
    return m_box->isChecked();
}

QString SettingsCheckboxWidget::shownText() const
{
    return m_text->text();
}

void SettingsCheckboxWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    BuildContextExtension(this).textStyleForSettingsSubTitle().applyTo(m_text);
}

// Filters the title's events only. With the box disabled the release goes on to the base class, so
// the title does nothing either; otherwise click() changes the box and the callback runs as for a
// direct click.
bool SettingsCheckboxWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the title toggles the box, as a click on a box's own text does.
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease && m_box->isEnabled()) {
        m_box->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

SettingsDropdownWidget::SettingsDropdownWidget(const char *labelKey, QList<QString> itemKeys, bool translateItems,
    std::function<void(int)> onChosen, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_combo(new QComboBox(this))
    , m_itemKeys(std::move(itemKeys))
    , m_translateItems(translateItems)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    layout->addWidget(m_combo);
    m_combo->setView(new QListView(m_combo));
    m_combo->setCursor(Qt::PointingHandCursor);
    m_combo->setMinimumHeight(40);
    m_combo->setStyleSheet(QStringLiteral(
        "QComboBox { border: 1px solid %1; border-radius: 4px; padding: 4px 12px; background: white; color: %2; }"
        " QComboBox::drop-down { border: none; width: 28px; }"
        " QComboBox::down-arrow { image: url(:/assets/images/settings_menu/expand_more.svg); width: 16px; height: "
        "16px; }"
        " QComboBox QAbstractItemView { background: white; border: 1px solid %1; outline: none;"
        " selection-background-color: %3; selection-color: %2; }"
        " QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 12px; }")
                               .arg(rgba(AppColors::black12()), rgba(AppColors::black85()), rgba(AppColors::tint6())));
    // One empty row per key. The rows must exist before retranslate() runs, because setItemText()
    // ignores an index that has no row.
    for (int i = 0; i < m_itemKeys.size(); ++i)
        m_combo->addItem(QString());
    const QString key = QString::fromUtf8(labelKey);
    retranslateOnLanguageChange(this, [this, key] {
        m_label->setText(translate(key));
        retranslate();
    });
    const TextStyle subtitle = BuildContextExtension(this).textStyleForSettingsSubTitle();
    subtitle.applyTo(m_label);
    subtitle.applyTo(m_combo);
    // activated comes from a user's choice and also fires when the current item is chosen again,
    // so onChosen can receive an index that was already selected.
    connect(m_combo, &QComboBox::activated, this, [this, onChosen = std::move(onChosen)](int index) {
        if (!m_syncing && onChosen && index >= 0)
            onChosen(index);
    });
}

// Replaces the texts row by row and does not rebuild the list, so the selected index survives a
// language change. Items not marked for translation show their key as it is.
void SettingsDropdownWidget::retranslate()
{
    m_syncing = true;
    for (int i = 0; i < m_itemKeys.size(); ++i)
        m_combo->setItemText(i, m_translateItems ? translate(m_itemKeys[i]) : m_itemKeys[i]);
    m_syncing = false;
}

// The index counts rows in the order of the keys given to the constructor; with three keys, 0 to 2
// select an item.
void SettingsDropdownWidget::setCurrentIndex(int index)
{
    m_syncing = true;
    m_combo->setCurrentIndex(index);
    m_syncing = false;
}

int SettingsDropdownWidget::currentIndex() const
{
    return m_combo->currentIndex();
}

QString SettingsDropdownWidget::shownLabel() const
{
    return m_label->text();
}

QStringList SettingsDropdownWidget::shownItems() const
{
    QStringList items;
    for (int i = 0; i < m_combo->count(); ++i)
        items.append(m_combo->itemText(i));
    return items;
}

// The label and the closed list share one style, so both are updated together.
void SettingsDropdownWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const TextStyle subtitle = BuildContextExtension(this).textStyleForSettingsSubTitle();
    subtitle.applyTo(m_label);
    subtitle.applyTo(m_combo);
}

// With no parent given the caller owns the line until a layout or a parent widget takes it.
QWidget *settingsDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(rgba(AppColors::black12())));
    return line;
}

} // namespace telvana
