#pragma once
// Messages, part masks and results of the reference system.
// Numeric values are this host's own; plug-ins use the names, except where a
// plug-in tests a raw value the host is known to send (noted below).
#include <cstdint>

using RefMessage = unsigned int;
// Wide enough for the pointer some messages carry in it (REFMSG_GET_NODE_HANDLE).
using PartID = uintptr_t;
using ChannelMask = uint32_t;

enum RefResult { REF_FAIL = 0, REF_SUCCEED = 1, REF_DONTCARE = 2, REF_STOP = 3, REF_INVALID = 4 };

// Parts (channels) of an object that a change concerns.
constexpr PartID PART_TOPO = 1 << 0;
constexpr PartID PART_GEOM = 1 << 1;
constexpr PartID PART_TEXMAP = 1 << 2;
constexpr PartID PART_MTL = 1 << 3;
constexpr PartID PART_SELECT = 1 << 4;
constexpr PartID PART_SUBSEL_TYPE = 1 << 5;
constexpr PartID PART_DISPLAY = 1 << 6;
constexpr PartID PART_VERTCOLOR = 1 << 7;
constexpr PartID PART_GFX_DATA = 1 << 8;
constexpr PartID PART_DISP_APPROX = 1 << 9;
constexpr PartID PART_EXTENSION = 1 << 13;
constexpr PartID PART_TM_CHAN = 1 << 14;
constexpr PartID PART_MTL_CHAN = 1 << 15;
constexpr PartID PART_OBJECT_TYPE = 1 << 11;
constexpr PartID PART_TM = 1 << 24;
constexpr PartID PART_OBJ = PART_TOPO | PART_GEOM | PART_TEXMAP | PART_MTL | PART_SELECT | PART_SUBSEL_TYPE |
                            PART_DISPLAY | PART_VERTCOLOR | PART_GFX_DATA | PART_DISP_APPROX | PART_EXTENSION;
constexpr PartID PART_ALL = PART_OBJ | PART_TM_CHAN | PART_MTL_CHAN | PART_OBJECT_TYPE;

// Pipeline channels share the part bits.
constexpr ChannelMask TOPO_CHANNEL = PART_TOPO;
constexpr ChannelMask GEOM_CHANNEL = PART_GEOM;
constexpr ChannelMask TEXMAP_CHANNEL = PART_TEXMAP;
constexpr ChannelMask MTL_CHANNEL = PART_MTL;
constexpr ChannelMask SELECT_CHANNEL = PART_SELECT;
constexpr ChannelMask SUBSEL_TYPE_CHANNEL = PART_SUBSEL_TYPE;
constexpr ChannelMask DISP_ATTRIB_CHANNEL = PART_DISPLAY;
constexpr ChannelMask VERTCOLOR_CHANNEL = PART_VERTCOLOR;
constexpr ChannelMask GFX_DATA_CHANNEL = PART_GFX_DATA;
constexpr ChannelMask DISP_APPROX_CHANNEL = PART_DISP_APPROX;
constexpr ChannelMask EXTENSION_CHANNEL = PART_EXTENSION;
constexpr ChannelMask OBJ_CHANNELS = PART_OBJ;
constexpr ChannelMask ALL_CHANNELS = PART_OBJ | PART_OBJECT_TYPE;
// Channel numbers for Object::ChannelValidity / UpdateValidity.
enum { TOPO_CHAN_NUM, GEOM_CHAN_NUM, TEXMAP_CHAN_NUM, MTL_CHAN_NUM, SELECT_CHAN_NUM, SUBSEL_TYPE_CHAN_NUM,
       DISP_ATTRIB_CHAN_NUM, VERT_COLOR_CHAN_NUM, GFX_DATA_CHAN_NUM, DISP_APPROX_CHAN_NUM, EXTENSION_CHAN_NUM,
       NUM_OBJ_CHANS };

// Messages. REFMSG_CHANGE is 0x50 (some plug-ins compare the raw value).
constexpr RefMessage REFMSG_LOOPTEST = 0x10;
constexpr RefMessage REFMSG_TARGET_DELETED = 0x20;
constexpr RefMessage REFMSG_MODAPP_DELETING = 0x21;
constexpr RefMessage REFMSG_EVAL = 0x30;
constexpr RefMessage REFMSG_RESET_ORIGIN = 0x40;
constexpr RefMessage REFMSG_CHANGE = 0x50;
constexpr RefMessage REFMSG_FLAGDEPENDENTS = 0x70;
constexpr RefMessage REFMSG_TARGET_SELECTIONCHANGE = 0x80;
constexpr RefMessage REFMSG_BEGIN_EDIT = 0x90;
constexpr RefMessage REFMSG_END_EDIT = 0xA0;
constexpr RefMessage REFMSG_DISABLE = 0xB0;
constexpr RefMessage REFMSG_ENABLE = 0xC0;
constexpr RefMessage REFMSG_TURNON = 0xD0;
constexpr RefMessage REFMSG_TURNOFF = 0xE0;
constexpr RefMessage REFMSG_LOOKAT_TARGET_DELETED = 0xF0;
constexpr RefMessage REFMSG_INVALIDATE_IF_BG = 0xF1;
constexpr RefMessage REFMSG_MOD_DISPLAY_ON = 0xF2;
constexpr RefMessage REFMSG_MOD_DISPLAY_OFF = 0xF3;
constexpr RefMessage REFMSG_MOD_EVAL = 0xF4;
constexpr RefMessage REFMSG_IS_OK_TO_CHANGE_TOPOLOGY = 0xF5;
constexpr RefMessage REFMSG_NODE_LINK = 0xF6;
constexpr RefMessage REFMSG_NODE_NAMECHANGE = 0xF7;
constexpr RefMessage REFMSG_OBREF_CHANGE = 0xF8;
constexpr RefMessage REFMSG_MODIFIER_ADDED = 0xF9;
constexpr RefMessage REFMSG_CONTROLREF_CHANGE = 0xFA;
constexpr RefMessage REFMSG_GET_PARAM_NAME = 0xFB;
constexpr RefMessage REFMSG_GET_PARAM_DIM = 0xFC;
constexpr RefMessage REFMSG_MAIN_UNIQUE_NAME = 0xFD;
constexpr RefMessage REFMSG_DISPLAY_MATERIAL_CHANGE = 0xFE;
constexpr RefMessage REFMSG_TEXMAP_REMOVED = 0x100;
constexpr RefMessage REFMSG_NODE_HANDLE_CHANGED = 0x101;
// The part id points to a ULONG (0 before): the first node the message
// reaches sets it to its handle and stops the message there.
constexpr RefMessage REFMSG_GET_NODE_HANDLE = 0x102;
constexpr RefMessage REFMSG_NODE_WIRECOLOR_CHANGED = 0x103;
constexpr RefMessage REFMSG_NOTIFY_PASTE = 0x104;
constexpr RefMessage REFMSG_SUBANIM_NUMBER_CHANGED = 0x105;
constexpr RefMessage REFMSG_NODE_INCLUDE_CHANGED = 0x106;
constexpr RefMessage REFMSG_TEST_DEPENDENCY = 0x107;
constexpr RefMessage REFMSG_WANT_SHOWPARAMLEVEL = 0x108;
constexpr RefMessage REFMSG_SUBANIM_STRUCTURE_CHANGED = 0x10D;
constexpr RefMessage REFMSG_NODE_DISPLAY_PROP_CHANGED = 0x232;
constexpr RefMessage REFMSG_USER = 0x10000000;

// Which dependents NotifyDependents reaches (a superclass id or all of them).
constexpr unsigned long NOTIFY_ALL = 0xfffffff0;

// Time/flags arguments of reference operations.
constexpr int REFNOTIFY_ALLOW_OPT_OUT = 0;
