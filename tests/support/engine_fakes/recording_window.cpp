#include "recording_window.h"

namespace updater::testing {

BoxAnswer RecordingWindow::showBox(BoxKind kind, const std::string& text, const std::string& title,
                                   const std::string& detail)
{
    boxes.push_back({kind, text, title, detail});
    if (kind != BoxKind::RetryCancel)
        return BoxAnswer::Ok;
    if (onQuestion)
        onQuestion(boxes.back());
    if (answers.empty())
        return BoxAnswer::Cancel;
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace updater::testing
