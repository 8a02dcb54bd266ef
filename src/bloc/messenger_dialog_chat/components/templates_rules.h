#pragma once

#include "models/dialog_template_response.h"

#include <QList>
#include <QString>

namespace telvana
{

// The language filter's value for every language.
inline const QString templatesAllLanguages = QStringLiteral("all");

// The texts of a template in the selected language ("all": every text), in
// their order; otherwise those whose language equals the selection exactly.
QList<DialogTemplateText> templateTextsForLanguage(const DialogTemplate &templ, const QString &language);

// One template as the list shows it.
struct TemplateListEntry {
    std::optional<QString> name;
    QList<QString> texts;
    bool operator==(const TemplateListEntry &) const = default;
};

// The templates with at least one text in the selected language, in the
// response's order.
QList<TemplateListEntry> templatesForLanguage(const DialogTemplateResponse &response, const QString &language);

// The message input after a template was chosen: the text alone when the
// input is empty, else the input, one blank and the text.
QString inputWithTemplate(const QString &input, const QString &templateText);

} // namespace telvana
