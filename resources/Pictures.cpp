#include "Pictures.h"

#include <QtGlobal>

static void initPicturesResource()
{
    Q_INIT_RESOURCE(pictures);
}

namespace pictures {

void init()
{
    initPicturesResource();
}

} // namespace pictures
