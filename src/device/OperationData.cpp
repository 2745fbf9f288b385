#include "device/OperationData.h"

#include "lang/TextHolders.h"

namespace skeram {

OperationData &operationData()
{
    static OperationData data;
    return data;
}

ErrorStatus errorStatus(uint8_t errorCode, bool withDateText)
{
    const TMesPrDownload &t = MesPrDownload();
    switch (errorCode) {
    case ErrNone: return {true, QString(), false};
    case ErrNoDevice: return {true, t.PowerCheck, true};
    case ErrTransfer: {
        const QString reason = lastUsbReason();
        return {true, reason.isEmpty() ? t.ErrLink : t.ErrLink + QStringLiteral(": ") + reason, true};
    }
    case ErrNoRecords: return {true, t.NoData, true};
    case ErrDate:
        if (withDateText)
            return {true, t.DateTimeError, true};
        break;
    default: break;
    }
    return {};
}

QString lastUsbReason()
{
    const int result = operationData().lastUsbResult;
    return result < 0 ? MesLibUSB().forError(result) : QString();
}

} // namespace skeram
