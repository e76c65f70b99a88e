// What window_probe and its hook library, loaded into the program's process, agree on.
#pragma once

// Sent to the window to be checked; WPARAM: the probe's process id, which names the shared block
// "window_probe_answer_<id>" of kProbeAnswerSize bytes that the answer (JSON, UTF-8, ended by a
// zero byte) is written to.
inline constexpr wchar_t kProbeLegibleMessage[] = L"window_probe_legible";
inline constexpr unsigned kProbeAnswerSize = 4096;
