#include "lineroom.h"

#include "linewidgetstyle.h"
#include "peerlabel.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace LineRoom
{

int leastWidth(const Parts &parts, const TextWidths &texts)
{
    // The party's half: the picture, the column of the party's texts with
    // the room of an ordinary name and number, the microphone level.
    const int party = LineStyle::PictureSide + 2 * LineStyle::PartyTextsMargin +
                      qMax(PeerLabel::MinimumWidth, texts.party) + (parts.peakLevel ? LineStyle::PeakLevelWidth : 0);
    // The status half: its rows one above the other, the widest of them
    // sets it: the buttons, the state, the queue row.
    const int status = std::max({parts.buttons * LineStyle::ButtonWidth, texts.state,
                                 texts.caption + qMax(PeerLabel::MinimumWidth, texts.info)});
    return party + status;
}

int widestIn(QWidget *area, std::initializer_list<Parts> kinds)
{
    // Plain labels with the names the forms give the lines' labels, styled
    // where the lines are shown: the style gives them the lines' fonts and
    // frames. Never shown (not even when `area` is).
    QWidget probe(area);
    QLabel name(&probe);
    QLabel number(&probe);
    QLabel state(&probe);
    QLabel caption(&probe);
    QLabel info(&probe);
    name.setObjectName(QStringLiteral("lblSpeaker"));
    number.setObjectName(QStringLiteral("lblNum"));
    state.setObjectName(QStringLiteral("lblCallStatus"));
    state.setIndent(0);
    caption.setObjectName(QStringLiteral("lblQueueText"));
    caption.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption.setIndent(LineStyle::CaptionIndent);
    info.setObjectName(QStringLiteral("lblQueueInfo"));
    for (QLabel *label : {&name, &number, &state, &caption, &info})
        label->setTextFormat(Qt::PlainText);
    probe.ensurePolished();

    TextWidths texts;
    texts.party =
        qMax(PeerLabel::roomFor(&name, PeerLabel::Room::Name), PeerLabel::roomFor(&number, PeerLabel::Room::Number));
    texts.info = PeerLabel::roomFor(&info, PeerLabel::Room::Name);
    int widest = 0;
    for (const Parts &parts : kinds) {
        texts.caption = 0;
        for (const QString &text : parts.captions) {
            caption.setText(text);
            texts.caption = qMax(texts.caption, caption.sizeHint().width());
        }
        if (parts.statesKept) {
            texts.state = PeerLabel::ownTextsRoom(&state, parts.states);
        } else {
            state.setText(parts.states.value(0));
            texts.state = state.minimumSizeHint().width();
        }
        widest = qMax(widest, leastWidth(parts, texts));
    }
    return widest;
}

} // namespace LineRoom
