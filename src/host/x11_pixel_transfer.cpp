#include "x11_pixel_transfer.h"

#include <QtGlobal>

namespace {
// Qt's X11 platform leaves shared memory aside when this is set at all.
constexpr char noSharedMemory[] = "QT_XCB_NO_MITSHM";
} // namespace

X11PixelTransfer::X11PixelTransfer()
{
    if (qEnvironmentVariableIsSet(noSharedMemory))
        return;
    _chose = qputenv(noSharedMemory, "1");
}

X11PixelTransfer::~X11PixelTransfer()
{
    restoreEnvironment();
}

void X11PixelTransfer::restoreEnvironment()
{
    if (_chose)
        qunsetenv(noSharedMemory);
    _chose = false;
}
