#pragma once
// The caption of the password label after the n-th wrong password, the same in both programs.
// From the fifth on the OK button is disabled as well.

#include <QString>

#include <algorithm>

namespace ui {

inline QString wrongPasswordCaption(int presses)
{
    static const char16_t* const captions[] = {u"无效的密码，请重新输入：", u"又错了，再试一次：",
                                               u"还错了，你这个笨蛋。", u"求求你别试了，我受不了！",
                                               u"不能再试，您必须退出！"};
    return QString::fromUtf16(captions[std::clamp(presses, 1, 5) - 1]);
}

inline constexpr int kPasswordTries = 5;

} // namespace ui
