/*
 * Builds the sound file's path in the sounds folder and plays it through a prompt service,
 * returning false without playing when the file is missing.
 */
#include "msettingssound.h"

#include "framework/promptservice.h"
#include "msettings.h"

#include <QDir>
#include <QFile>

namespace MSETTINGS
{

bool playSound(PromptService &prompts, const QString &fileName)
{
    const QString path = QDir(getSoundsDirPath()).filePath(fileName);
    if (!QFile::exists(path))
        return false;
    prompts.playSound(path);
    return true;
}

bool playSound(const QString &fileName)
{
    return playSound(prompts(), fileName);
}

} // namespace MSETTINGS
