/* Lists the resources of a Windows program for the launcher's tests: one line per resource
 * ("resource <type> <name> <language>"), then one line per entry of each icon group
 * ("icon <width>x<height> colours <n> bits <n>"). Usage: ResourceLister.exe <program.exe> */
#include <windows.h>

#include <stdio.h>

static void PrintId(LPCSTR id)
{
    if (IS_INTRESOURCE(id))
        printf(" %u", (unsigned)(ULONG_PTR)id);
    else
        printf(" %s", id);
}

static BOOL CALLBACK ListLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR unused)
{
    (void)module;
    (void)unused;
    printf("resource");
    PrintId(type);
    PrintId(name);
    printf(" %u\n", language);
    return TRUE;
}

static BOOL CALLBACK ListName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR unused)
{
    return EnumResourceLanguagesA(module, type, name, ListLanguage, unused);
}

static BOOL CALLBACK ListType(HMODULE module, LPSTR type, LONG_PTR unused)
{
    return EnumResourceNamesA(module, type, ListName, unused);
}

#pragma pack(push, 1)
typedef struct {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
} IconGroupEntry;
typedef struct {
    WORD reserved, type, count;
    IconGroupEntry entries[1];
} IconGroup;
#pragma pack(pop)

static BOOL CALLBACK ListIconGroup(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR unused)
{
    (void)unused;
    HRSRC found = FindResourceA(module, name, type);
    const IconGroup* group = found ? (const IconGroup*)LockResource(LoadResource(module, found)) : NULL;
    if (!group)
        return TRUE;
    for (WORD i = 0; i < group->count; ++i) {
        const IconGroupEntry* e = &group->entries[i];
        printf("icon %ux%u colours %u bits %u\n", e->width, e->height, e->colours, e->bits);
    }
    return TRUE;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: ResourceLister <program.exe>\n");
        return 2;
    }
    HMODULE module = LoadLibraryExA(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    EnumResourceTypesA(module, ListType, 0);
    EnumResourceNamesA(module, RT_GROUP_ICON, ListIconGroup, 0);
    FreeLibrary(module);
    return 0;
}
