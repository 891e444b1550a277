// Program name and version, shared by both faces.
#pragma once

namespace kestrane {

const char* VersionText();
inline constexpr const char* kApplicationTitle = "Kestrane Utility";
inline constexpr const char* kMainCaption = "Установка \"Ровань\". Обработчик спектров";

} // namespace kestrane
