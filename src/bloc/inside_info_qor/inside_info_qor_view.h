#pragma once

#include "bloc/inside_info_qor/inside_info_qor_event.h"
#include "bloc/inside_info_qor/inside_info_qor_panels.h"
#include "bloc/inside_info_qor/inside_info_qor_state.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace telvana
{

class InsideInfoQORBloc;
class LoadingView;
class NoDataView;

// What the card shows for a state and the visitor id it was made for, and the
// event it adds when drawing it.
enum class InsideInfoQORShown { loading, emptyBox, noData, loaded };
enum class InsideInfoQORAsk { nothing, request, setEmpty };
struct InsideInfoQORDecision {
    InsideInfoQORShown shown = InsideInfoQORShown::emptyBox;
    InsideInfoQORAsk ask = InsideInfoQORAsk::nothing;
    bool operator==(const InsideInfoQORDecision &) const = default;
};
InsideInfoQORDecision insideInfoQORDecision(const InsideInfoQORState &state, const QString &googleClientId);

// "<calls> calls for <days> days" in the language's plural forms of both
// counts; a period that is not a number counts as zero days.
QString insideInfoQORCallsLine(qint64 calls, const QString &periodInDays);
// The page the current-page box shows: the first page view of the first visit.
std::optional<SessionData> insideInfoQORCurrentPage(const InsideInfo &info);
// The seconds an event of a visit shows: a page view its time on the page, any
// other event its duration; a missing value (-1) shows as zero.
qint64 insideInfoQOREventSeconds(const SessionData &event);
// An event's date: its day and time to the second.
QString insideInfoQOREventDate(qint64 secondsSinceEpoch);
// A page title cut to 40 characters followed by "...".
QString insideInfoQORPageTitle(const QString &title);

// The web visitor history of one client: general information, the current
// page (green with "NOW" while the visitor is live), top pages and every visit,
// as the insight settings carried by the loaded state choose. A link opens
// through the one URL opener.
//
// Embedding: hand it the card's state object (or its ownership) and the
// visitor id; the card asks for the history on its first draw and follows the
// state object from then on. Nothing else is needed.
class InsideInfoQORView : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const InsideInfoQOREvent &)>;
    using Clock = std::function<QDateTime()>;

    // Follows a state object that its owner keeps and closes.
    InsideInfoQORView(InsideInfoQORBloc &bloc, QString googleClientId, QWidget *parent = nullptr);
    // Owns the state object and closes it when the card goes.
    InsideInfoQORView(std::unique_ptr<InsideInfoQORBloc> bloc, QString googleClientId, QWidget *parent = nullptr);
    // Draws the states it is given and sends its events to `send`.
    InsideInfoQORView(EventSink send, QString googleClientId, QWidget *parent = nullptr);
    ~InsideInfoQORView() override;

    void render(const InsideInfoQORState &state);
    // The clock of the "... ago" texts (the system's by default).
    void setClock(Clock now);

    QString googleClientId() const { return m_googleClientId; }
    // The caller's number the card was opened for (the call screen's), if any.
    void setPhone(QString phone) { m_phone = std::move(phone); }
    QString phone() const { return m_phone; }
    // The state object the card owns, if it was given one.
    InsideInfoQORBloc *ownedBloc() const { return m_owned.get(); }
    InsideInfoQORShown shown() const { return m_shown; }

private:
    void build();
    void follow(InsideInfoQORBloc &bloc);
    void showLoaded(const InsideInfoQORLoadedState &state);
    QWidget *panel(InsideInfoQORPanel which, const InsideInfoQORLoadedState &state);
    QWidget *userInfo(const QString &countryIso, const QString &city, const QString &browser, const QString &os,
        const QString &device);
    QWidget *currentPage(const InsideInfo &info, bool isLive);
    QWidget *topVisitedPages(const InsideInfo &info);
    QWidget *allSessions(const InsideInfo &info);
    QWidget *sessionsList(const QList<SessionData> &events);
    QWidget *noDataBox();

    EventSink m_send;
    QString m_googleClientId;
    QString m_phone;
    Clock m_now;
    std::unique_ptr<InsideInfoQORBloc> m_owned;
    std::optional<InsideInfoQORState> m_previous;
    std::optional<InsideInfoQORState> m_current;
    InsideInfoQORShown m_shown = InsideInfoQORShown::emptyBox;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    LoadingView *m_loading = nullptr;
    NoDataView *m_noData = nullptr;
    QWidget *m_loaded = nullptr;
    QVBoxLayout *m_panels = nullptr;
};

} // namespace telvana
