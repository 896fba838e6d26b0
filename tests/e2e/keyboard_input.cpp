#include "keyboard_input.h"

namespace {

INPUT KeyEvent(WORD key, bool release)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    return input;
}

bool Send(std::vector<INPUT> &events)
{
    const UINT sent = SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
    return sent == events.size();
}

}  // namespace

bool PressChord(const std::vector<WORD> &modifiers, WORD key)
{
    std::vector<INPUT> events;
    for (const WORD modifier : modifiers) {
        events.push_back(KeyEvent(modifier, false));
    }
    events.push_back(KeyEvent(key, false));
    events.push_back(KeyEvent(key, true));
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        events.push_back(KeyEvent(*modifier, true));
    }
    return Send(events);
}

bool TapKey(WORD key)
{
    return PressChord({}, key);
}
