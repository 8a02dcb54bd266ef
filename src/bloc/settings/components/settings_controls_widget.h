#pragma once

// The controls every settings page uses: a section heading, a dense checkbox
// row, a labelled choice list and a thin divider. Labels are translation keys,
// translated again whenever the language changes; sizes follow the window width.

#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace telvana
{

// A heading in the settings title style.
class SettingsHeadingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsHeadingWidget(const char *titleKey, QWidget *parent = nullptr);
    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_label;
};

// A dense checkbox row whose title is the translated label; a change calls back with the new value.
class SettingsCheckboxWidget : public QWidget
{
    Q_OBJECT
public:
    SettingsCheckboxWidget(const char *titleKey, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    void setChecked(bool checked); // does not call back
    bool isChecked() const;
    QCheckBox *checkBox() const { return m_box; }
    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *m_box;
    // The title beside the box, wrapping so a long one never widens the page.
    QLabel *m_text;
    bool m_syncing = false;
};

// A label over a drop-down in a thinly bordered box. Items are given as keys
// (translated when `translateItems`) and chosen by index.
class SettingsDropdownWidget : public QWidget
{
    Q_OBJECT
public:
    SettingsDropdownWidget(const char *labelKey, QList<QString> itemKeys, bool translateItems,
        std::function<void(int)> onChosen, QWidget *parent = nullptr);

    // Selects the item without calling back; -1 shows no item.
    void setCurrentIndex(int index);
    int currentIndex() const;
    QComboBox *comboBox() const { return m_combo; }
    QString shownLabel() const;
    QStringList shownItems() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();

    QLabel *m_label;
    QComboBox *m_combo;
    QList<QString> m_itemKeys;
    bool m_translateItems;
    bool m_syncing = false;
};

// A thin divider between sections.
QWidget *settingsDivider(QWidget *parent = nullptr);

} // namespace telvana
