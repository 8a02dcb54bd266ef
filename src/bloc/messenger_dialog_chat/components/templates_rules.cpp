/*
 * Filters response templates by language for the list and joins a chosen text to the message
 * input.
 */
#include "bloc/messenger_dialog_chat/components/templates_rules.h"

namespace telvana
{

QList<DialogTemplateText> templateTextsForLanguage(const DialogTemplate &templ, const QString &language)
{
    if (language == templatesAllLanguages)
        return templ.texts;
    QList<DialogTemplateText> texts;
    for (const DialogTemplateText &text : templ.texts) {
        if (text.language == language)
            texts.append(text);
    }
    return texts;
}

QList<TemplateListEntry> templatesForLanguage(const DialogTemplateResponse &response, const QString &language)
{
    QList<TemplateListEntry> entries;
    for (const DialogTemplate &templ : response.templates) {
        const QList<DialogTemplateText> texts = templateTextsForLanguage(templ, language);
        // A template without a text in this language is left out whole, its name included.
        if (texts.isEmpty())
            continue;
        TemplateListEntry entry { templ.name, {} };
        for (const DialogTemplateText &text : texts)
            entry.texts.append(text.text);
        entries.append(entry);
    }
    return entries;
}

QString inputWithTemplate(const QString &input, const QString &templateText)
{
    if (input.isEmpty())
        return templateText;
    // "Hello" and "Thanks" give "Hello Thanks". The input is not trimmed, so a blank at its end
    // stays and two blanks precede the text.
    return input + QLatin1Char(' ') + templateText;
}

} // namespace telvana
