#pragma once

#include "bloc/license/license_package.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace telvana
{

class SimplePage;

// The title size of a licence card: 18 from a window width of 450, else 0.04 of the width.
double licenseTitleFontSize(double windowWidth);

// One package of the licences list: its capitalised name over its description.
class LicenseCardWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LicenseCardWidget(const Package &package, QWidget *parent = nullptr);

    const Package &package() const { return m_package; }
    QString shownTitle() const;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();

    Package m_package;
    QLabel *m_title;
    QLabel *m_description;
};

// The licence text of one package, under an app bar titled with its name.
class LicenceDetailPage : public QWidget
{
    Q_OBJECT
public:
    LicenceDetailPage(const QString &title, const QString &licence, QWidget *parent = nullptr);

    QString shownTitle() const;
    QString shownText() const;

private:
    SimplePage *m_page;
    QPlainTextEdit *m_text;
};

// The page of route "LicensesView": the packages this build is made of, each
// opening its licence text.
class LicensesView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "LicensesView";

    // `packages`: empty takes this build's list.
    explicit LicensesView(QList<Package> packages = {}, QWidget *parent = nullptr);

    QList<LicenseCardWidget *> cards() const;
    // Pushes the licence page of the package, as a tap on its card does.
    void open(const Package &package);
};

} // namespace telvana
