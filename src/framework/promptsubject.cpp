/*
 * Marks the subject gone and emits ended() only once; later calls do nothing.
 */
#include "promptsubject.h"

void PromptSubject::end()
{
    if (gone)
        return;
    gone = true;
    emit ended();
}
