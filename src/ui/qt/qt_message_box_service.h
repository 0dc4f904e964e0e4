#pragma once

#include "message_box_service.h"

namespace updater {

// The message boxes as QMessageBox dialogs: a stop icon and OK for an error,
// an information icon and OK for information, a question icon with the
// buttons "Ponów próbę" (Retry, the default) and "Anuluj" (Cancel) for the
// question. Texts are shown as plain text, never as markup.
class QtMessageBoxService : public MessageBoxService {
public:
    BoxAnswer show(BoxKind kind, const std::string& text, const std::string& title, const std::string& detail,
                   QWidget* parent) override;
};

}  // namespace updater
