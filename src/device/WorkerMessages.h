#pragma once
// Shows the device worker's messages as message boxes (through ui::message, so tests can
// answer them). Install once at start-up.

#include "device/HandOff.h"

namespace skeram {

class DialogMessageService : public MessageService {
public:
    void show(const WorkerMessage &message) override;
};

// Makes a program-wide DialogMessageService the worker's message service.
void installDialogMessages();

} // namespace skeram
