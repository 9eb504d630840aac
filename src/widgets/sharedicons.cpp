#include "sharedicons.h"

#include "lazyiconengine.h"

#include <QCoreApplication>
#include <QHash>

namespace
{
// GUI thread only, like every icon. The keys are the program's
// own resource names: a bounded set. Let go with the application.
struct Shared {
    QHash<QString, QIcon> icons;
};
Shared *shared = nullptr;

void release()
{
    delete shared;
    shared = nullptr;
}

Shared &store()
{
    if (!shared) {
        shared = new Shared;
        qAddPostRoutine(release);
    }
    return *shared;
}
} // namespace

QIcon SharedIcons::icon(const QString &file)
{
    QHash<QString, QIcon> &icons = store().icons;
    auto it = icons.constFind(file);
    if (it == icons.cend())
        it = icons.insert(file, LazyIconEngine::fromFile(file));
    return it.value();
}
