"""Where things are in the client's main window: its title, its start size,
the rectangles of its absolute layout and the caption strip's buttons, as the
client and its skin place them."""
import xml.etree.ElementTree as ElementTree

MAIN_WINDOW_TITLE = "^Kavrel$"

# The main window's layout constants and its skin's start size.
CAPTION_HEIGHT, BORDER_WIDTH, SPLITTER_WIDTH, LIST_MARGIN = 25, 3, 7, 6
FULL_PANEL_WIDTH, AD_VIEW_HEIGHT, CHANNEL_LIST_WIDTH, ITEM_HEIGHT = 341, 85, 100, 29
NORMAL_SIZE = (936, 529)
COMPACT_SIZE = (NORMAL_SIZE[0] - FULL_PANEL_WIDTH, NORMAL_SIZE[1])
SCREEN_SIZE = (1280, 1024)  # the Xvfb screen: the maximised size


def layout(width, height, panel_width):
    """Rectangles (left, top, right, bottom) of the main window's parts for a
    window of this size, as the client lays them out on every resize."""
    w, h = width + 1, height + 1
    v = w - panel_width - BORDER_WIDTH - SPLITTER_WIDTH
    f = v + 6
    y2 = h - BORDER_WIDTH - AD_VIEW_HEIGHT
    right_of_list = f + CHANNEL_LIST_WIDTH + 2 * LIST_MARGIN
    m = (h - BORDER_WIDTH) // 2
    return {
        # "hidebtn" and "showbtn" share the splitter strip's middle.
        "showbtn": (v, m, v + 6, m + 9),
        "player": (BORDER_WIDTH, CAPTION_HEIGHT, v, h - BORDER_WIDTH),
        "channellist": (f + 6, CAPTION_HEIGHT + 78, right_of_list - 6, y2 - 14),
        "channeltype": (f + 6, CAPTION_HEIGHT + 32, f + 106, CAPTION_HEIGHT + 54),
    }


def caption_buttons(skin, window_width):
    """Centres of the caption strip's right-hand buttons in a window this
    wide, from the skin: the strip spans the window in every size mode and
    lays out its children from its right edge after its stretching control;
    of each pair that swaps (maxbtn/resbtn, cutbtn/normalbtn,
    topbtn/notopbtn) one is shown, and both are as wide."""
    strip = next(e for e in ElementTree.parse(skin).iter() if e.get("name") == "captionbar")
    top, bottom = 0, CAPTION_HEIGHT
    right = window_width
    inset_right = int(strip.get("inset", "0,0,0,0").split(",")[2])
    padding = int(strip.get("childpadding", "0"))
    children = list(strip)
    stretch = max(i for i, child in enumerate(children) if child.get("width") is None)
    right_side = children[stretch + 1:]
    shown = lambda child: child.get("visible") != "false"
    centres, edge = {}, right - inset_right
    for child in reversed([c for c in right_side if shown(c)]):
        width = int(child.get("width"))
        centres[child.get("name")] = (edge - width // 2, (top + bottom) // 2)
        edge -= width + padding
    # A hidden child takes the place of the shown neighbour it swaps with.
    for i, child in enumerate(right_side):
        if shown(child):
            continue
        for neighbour in right_side[max(i - 1, 0):i] + right_side[i + 1:i + 2]:
            if shown(neighbour) and neighbour.get("width") == child.get("width"):
                centres[child.get("name")] = centres[neighbour.get("name")]
                break
    return centres
