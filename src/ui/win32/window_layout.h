#pragma once

#include <windows.h>

#include "twips.h"

namespace updater::win32 {

// The updater window's controls, each known by its id (GetDlgItem), named
// after the control it is. OK and Anuluj carry the dialog manager's ids, so
// that Enter and Esc reach them as a dialog's default and cancel buttons.
namespace control_id {
inline constexpr int cmdOK = IDOK;
inline constexpr int cmdAnuluj = IDCANCEL;
inline constexpr int Image1 = 101;
inline constexpr int Label1 = 102;
inline constexpr int lbStatus = 103;
inline constexpr int lblInfo = 104;
// The bar under the progress line that follows an archive's download.
inline constexpr int barTransfer = 105;
}  // namespace control_id

// The client area and the controls' rectangles, in twips.
inline constexpr TwipRect kClientArea{0, 0, 5520, 3075};
inline constexpr TwipRect kImage1{120, 120, 2130, 585};
inline constexpr TwipRect kLabel1{120, 840, 5175, 375};
inline constexpr TwipRect kLbStatus{120, 1320, 5175, 855};
inline constexpr TwipRect kLblInfo{120, 2160, 4815, 255};
// Between the progress line and the buttons: 3 pixels below the line, 8
// high, at 96 dots per inch.
inline constexpr TwipRect kBarTransfer{120, 2460, 4815, 120};
inline constexpr TwipRect kCmdOK{2400, 2640, 1455, 372};
inline constexpr TwipRect kCmdAnuluj{3960, 2640, 1455, 372};

// The banner's size: 9.75 points.
inline constexpr int kBannerPointsX100 = 975;

}  // namespace updater::win32
