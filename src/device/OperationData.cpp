/*
 * Keeps the single program-wide OperationData and turns an error code into the status change a
 * window's hand-off applies. It adds the last failed transfer's reason to the link error and, on
 * Linux, the udev rule's state to the connection hint.
 */
#include "device/OperationData.h"

#include "lang/TextHolders.h"

#ifdef Q_OS_LINUX
#include "device/UdevAccess.h"
#endif

namespace skeram {

OperationData &operationData()
{
    // Function-local static: built on first use and then shared by every caller on every thread.
    static OperationData data;
    return data;
}

ErrorStatus errorStatus(ErrorCode errorCode, bool withDateText)
{
    const TMesPrDownload &t = MesPrDownload();
    switch (errorCode) {
    case ErrorCode::None: return {true, QString(), false};
    case ErrorCode::NoDevice: return {true, t.PowerCheck, true};
    case ErrorCode::Transfer: {
        const QString reason = lastUsbReason();
        // A negative lastUsbResult yields "ErrLink: reason". A result of 0 yields ErrLink alone.
        return {true, reason.isEmpty() ? t.ErrLink : t.ErrLink + QStringLiteral(": ") + reason, true};
    }
    case ErrorCode::NoRecords: return {true, t.NoData, true};
    case ErrorCode::Date:
        if (withDateText)
            return {true, t.DateTimeError, true};
        // Without withDateText a date error falls through to the default status, which neither
        // changes the text nor ends the hand-off.
        break;
    case ErrorCode::Library: break;
    }
    return {};
}

QString connectionHint()
{
    const TMesPrDownload &t = MesPrDownload();
    QString hint = t.CheckCable;
#ifdef Q_OS_LINUX
    const QString rule = udev::installedRule();
    hint += u'\n' + (rule.isEmpty() ? t.CheckRule : t.CheckRuleInstalled.arg(rule));
#endif
    return hint;
}

QString lastUsbReason()
{
    const int result = operationData().lastUsbResult;
    // Only a negative result has a reason; 0 gives an empty string.
    return result < 0 ? MesLibUSB().forError(result) : QString();
}

} // namespace skeram
