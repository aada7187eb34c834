/*
 * Keeps weak pointers to answered models behind one mutex, so that those left without a parent can
 * be deleted at the end.
 */
#include "model_handoffs.h"

#include <QMutexLocker>
#include <QObject>
#include <algorithm>

void ModelHandoffs::note(QObject *model)
{
    if (!model)
        return;
    QMutexLocker lock(&mutex);
    // Models the window replaced are gone already; only the last few stay.
    models.erase(std::remove_if(models.begin(), models.end(), [](const QPointer<QObject> &m) { return m.isNull(); }),
                 models.end());
    models.append(model);
}

void ModelHandoffs::delete_untaken()
{
    QMutexLocker lock(&mutex);
    for (const QPointer<QObject> &model : qAsConst(models)) {
        // A deleted model reads as null; one with a parent belongs to that parent.
        if (model && !model->parent())
            delete model.data();
    }
    models.clear();
}
