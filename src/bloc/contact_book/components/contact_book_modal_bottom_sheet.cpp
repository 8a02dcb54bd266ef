/*
 * Stacks a title, a one-pixel divider and the contact book handed in by the caller into one
 * column, and proposes a height that is a share of the parent's. With a given book height the book
 * keeps that height and spare room collects below it; without one the book takes the height that
 * is left.
 */
#include "bloc/contact_book/components/contact_book_modal_bottom_sheet.h"

#include "bloc/contact_book/contact_book_view.h"
#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
constexpr double kShare = 0.6;
constexpr int kFallbackHeight = 480;
} // namespace

ContactBookModalBottomSheet::ContactBookModalBottomSheet(const QString &titleKey, int titleVerticalMargin,
    std::optional<int> bookHeight, ContactBookView *book, QWidget *parent)
    : QFrame(parent)
    , m_book(book)
{
    setObjectName(QStringLiteral("contactBookSheet"));
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this object, so the white background and round corners do not spread to
    // the frames inside it.
    setStyleSheet(QStringLiteral("QFrame#contactBookSheet { background: white; border-top-left-radius: 10px; "
                                 "border-top-right-radius: 10px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = new QLabel(translate(titleKey), this);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setContentsMargins(20, titleVerticalMargin, 20, titleVerticalMargin);
    QFont font = m_title->font();
    font.setPixelSize(qRound(styles::getFontSizeLarge()));
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    column->addWidget(m_title);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::black12().name(QColor::HexArgb)));
    column->addWidget(divider);
    // The caller creates the book and must not pass null; from here on it is a child and is
    // destroyed with this frame.
    book->setParent(this);
    book->setObjectName(QStringLiteral("ContactBookView"));
    if (bookHeight) {
        book->setFixedHeight(*bookHeight);
        column->addWidget(book);
        column->addStretch(1);
    } else {
        column->addWidget(book, 1);
    }
}

QString ContactBookModalBottomSheet::title() const
{
    return m_title->text();
}

QSize ContactBookModalBottomSheet::sizeHint() const
{
    // Dividing by the share cancels the multiplication below: without a parent 480 / 0.6 gives
    // 800, and 0.6 of 800 is 480 again. A parent 1000 high gives 600.
    const int available = parentWidget() ? parentWidget()->height() : int(kFallbackHeight / kShare);
    return { QFrame::sizeHint().width(), int(available * kShare) };
}

} // namespace telvana
