#pragma once

#include "bloc/messenger_dialog_chat/components/templates_rules.h"

#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QToolButton;
class QVBoxLayout;

namespace telvana
{

// What the templates sheet shows: the loaded chat's templates and whether
// they are being loaded; none while the chat is not loaded.
struct TemplatesSheetState {
    DialogTemplateResponse templates;
    bool isLoadingTemplates = false;
    bool operator==(const TemplatesSheetState &) const = default;
};

// The reply templates sheet: "Close", the title "Response templates", the
// language filter (only with languages), then a progress indicator, the
// empty state or the templates of the selected language. Every opening
// starts at "all". A tapped text closes the sheet with that text.
class TemplatesSheet : public QWidget
{
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QString> chosen)>;
    explicit TemplatesSheet(Done done, QWidget *parent = nullptr);
    // A sheet closed without a choice (a tap outside) reports none.
    ~TemplatesSheet() override;

    void render(const std::optional<TemplatesSheetState> &state);

    QString selectedLanguage() const { return m_language; }
    void selectLanguage(const std::optional<QString> &language);
    QMenu *buildLanguageMenu();
    QToolButton *languageButton() const { return m_languageButton; }
    bool showsProgress() const;
    bool showsEmptyState() const;
    // The texts listed, in their order.
    QList<QString> listedTexts() const;
    // The names shown above the texts.
    QList<QString> listedNames() const;
    void chooseText(const QString &text);
    void close();

private:
    void rebuild();

    Done m_done;
    std::optional<TemplatesSheetState> m_state;
    QString m_language = templatesAllLanguages;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
    QToolButton *m_languageButton = nullptr;
    QList<QString> m_texts;
    QList<QString> m_names;
    bool m_finished = false;
};

// Opens the sheet over `host` (bottom half of it, closed by a tap outside);
// `done` gets the chosen text or none. The returned sheet lives until it
// closes; render() it with the chat's states meanwhile.
TemplatesSheet *showTemplatesSheet(QWidget *host, TemplatesSheet::Done done);

} // namespace telvana
