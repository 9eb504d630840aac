/*
 * Turns the SIP status code of a failed softphone request into a Reaction. 481 and 487 are marked
 * ignored, with no text and no tone. 486 gets the busy tone, the other listed codes get the
 * congestion tone, and any unlisted code gets only the generic text with no tone. accountReaction
 * and lineText build the line's text for a refusal tied to the account's credentials and for a
 * coded one.
 */
#include "siperrors.h"

#include <QCoreApplication>

namespace SipErrors
{
namespace
{
// An empty holder whose only job is the translation context, so every tr() below looks its text up
// under SipErrors.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SipErrors)
};
} // namespace

Reaction reactionFor(int code)
{
    Reaction r;
    switch (code) {
    case 481: // the dialog is already gone
    case 487: // the request was cancelled (by us)
        // Nothing else is filled in: the text stays empty and the tone stays None.
        r.ignored = true;
        return r;
    case 400:
        r.text = Text::tr("Richiesta errata");
        r.tone = Tone::Congestion;
        return r;
    case 401:
        r.text = Text::tr("Non autorizzato");
        r.tone = Tone::Congestion;
        return r;
    case 403:
        r.text = Text::tr("Richiesta negata");
        r.tone = Tone::Congestion;
        return r;
    case 404:
        r.text = Text::tr("Numero non trovato");
        r.tone = Tone::Congestion;
        return r;
    case 408:
        r.text = Text::tr("Timeout richiesta");
        r.tone = Tone::Congestion;
        return r;
    case 480:
        r.text = Text::tr("Temp. non disponibile");
        r.tone = Tone::Congestion;
        return r;
    case 486:
        r.text = Text::tr("Occupato");
        r.tone = Tone::Busy;
        return r;
    case 603:
        r.text = Text::tr("Errore");
        r.tone = Tone::Congestion;
        return r;
    // An unknown code still shows a text, but it plays no tone.
    default:
        r.text = Text::tr("Errore");
        return r;
    }
}

Reaction accountReaction(const QString &words)
{
    Reaction r;
    r.text = words;
    r.tone = Tone::Congestion;
    return r;
}

QString lineText(const Reaction &reaction, int code)
{
    // A negative code is no SIP number, so nothing is appended.
    if (code < 0)
        return reaction.text;
    // For example, text "Occupato" with code 486 gives "Occupato (486)".
    return QStringLiteral("%1 (%2)").arg(reaction.text).arg(code);
}

} // namespace SipErrors
