/*
 * Tests texts against regular expressions, one for each check. An expression is a function-local
 * static, so it is built once, on the first call, and matches() then runs it. matches() accepts a
 * hit anywhere in the text, so an expression needs its own \A and \z where the whole text has to
 * fit.
 */
#include "services/helpers/check_helpers.h"

#include <QRegularExpression>

namespace telvana
{

namespace
{

// The letters that names may hold.
#define TELVANA_LETTERS u"а-яА-Яa-zA-ZÀ-Žá-žіІїЇёЁґҐЄєáäâàæãåāçéëêèęėēíïìîįīj́ñńóöôòõœøōúüûùū"

bool matches(const QRegularExpression &expression, const QString &text)
{
    return expression.match(text).hasMatch();
}

} // namespace

bool checkIsName(const QString &text)
{
    static const QRegularExpression expression(QStringLiteral(u"(.*)([" TELVANA_LETTERS u"]{1,})(.*)"));
    return matches(expression, text);
}

bool checkNumberIsSip(const QString &text)
{
    static const QRegularExpression expression(QStringLiteral("\\A[a-zA-Z]+"));
    return matches(expression, text);
}

bool checkIsEmail(const QString &text)
{
    static const QRegularExpression expression(
        QStringLiteral("\\A[a-zA-Z0-9.a-zA-Z0-9!#$%&'*+-/=?^_`{|}~]+@[a-zA-Z0-9]+\\.[a-zA-Z]+"));
    return matches(expression, text);
}

bool checkStringIsValid(const QString &text)
{
    static const QRegularExpression expression(QStringLiteral(u"\\A[" TELVANA_LETTERS u"\\d\\s().:_'ʼ`/-]*\\z"));
    return matches(expression, text);
}

bool checkNumberIsValid(const QString &text)
{
    // The class before \d needs a character of its own, so "5" fails while "55" passes: the first
    // 5 goes to the class, the second to \d.
    static const QRegularExpression expression(QStringLiteral("(\\A[\\+]?[0-9\\-()\\s]+\\d{1,16}\\z)"));
    return matches(expression, text);
}

bool checkNumberIsFull(const QString &text)
{
    // With \z a trailing line break fails too; "+12" is the shortest text that passes.
    static const QRegularExpression expression(QStringLiteral("(\\A\\+[1-9]\\d{1,14}\\z)"));
    return matches(expression, text);
}

bool isValidUrl(const QString &text)
{
    static const QRegularExpression expression(
        QStringLiteral("\\A(https?:\\/\\/)?([a-zA-Z0-9-]+\\.)+[a-zA-Z]{2,6}(:[0-9]{1,5})?(\\/.*)?\\z"));
    return matches(expression, text);
}

bool isGifUrl(const QString &text)
{
    // The ending is tested on the whole text, so "a.com/x.gif?s=1" is refused.
    return isValidUrl(text) && text.toLower().endsWith(QStringLiteral(".gif"));
}

} // namespace telvana
