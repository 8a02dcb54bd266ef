#pragma once

#include "bloc/contact_book/contact_book_view_args.h"

#include <QFrame>

class QLabel;

namespace telvana
{

class ContactBookView;

// The frame of the contact book sheets: a title in large semi-bold type, a
// thin divider and a white box holding the contact book in the sheet's mode;
// 0.6 of the height it is shown in.
class ContactBookModalBottomSheet : public QFrame
{
    Q_OBJECT
public:
    ContactBookModalBottomSheet(const QString &titleKey, int titleVerticalMargin, std::optional<int> bookHeight,
        ContactBookView *book, QWidget *parent = nullptr);

    QString title() const;
    ContactBookView *book() const { return m_book; }
    QSize sizeHint() const override;

private:
    QLabel *m_title;
    ContactBookView *m_book;
};

} // namespace telvana
