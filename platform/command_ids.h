// The framework's command identifiers and the string identifiers it uses.
#pragma once

#include "platform/win_types.h"

// The values are those of MFC's own resource header, so they must not be renumbered.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_SAVE_AS = 57604;
// The four recent-file identifiers are consecutive, so an entry's position is its identifier minus
// 57616: 57618 gives 2, the third file.
inline constexpr UINT ID_FILE_MRU_FILE1 = 57616;
inline constexpr UINT ID_FILE_MRU_FILE2 = 57617;
inline constexpr UINT ID_FILE_MRU_FILE3 = 57618;
inline constexpr UINT ID_FILE_MRU_FILE4 = 57619;
// The edit identifiers have gaps (57636 is not defined here), so they cannot be walked as a range.
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_NEXT_PANE = 57680;
inline constexpr UINT ID_PREV_PANE = 57681;

// The application title and the idle prompt.
inline constexpr UINT AFX_IDS_APP_TITLE = 57344;
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;
