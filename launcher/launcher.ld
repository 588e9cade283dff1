/* Link layout of VexmoorRP.exe: code, read-only data with the imports, zeroed buffers, icons, base relocations. */

/* Every section's file size is rounded up to the 4096-byte file alignment, so each section that
   holds data costs its unused tail. The import tables therefore share .rdata with the page, as
   MSVC lays them out: the loader unprotects the import address table while it binds it. The
   runtime's constructor and pseudo-relocation lists are left out, since nothing runs before
   RunLauncher. .rsrc and .reloc keep their names because the linker sets the resource and base
   relocation directories from the sections of those names. */
OUTPUT_FORMAT(pei-x86-64)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
  }
  .rdata BLOCK(__section_alignment__) :
  {
    *(.rdata)
    *(SORT(.rdata$*))
    /* The import tables in the order the import libraries' section names give them (descriptors,
       their null terminator, lookup tables, address table, names). With no .idata section the
       linker reads the import and import address table directories from the symbols .idata$2,
       $4, $5 and $6, which it takes as image-relative addresses as they are: the address table
       directory runs from .idata$5 to .idata$6, so each stands right before its tables. */
    . = ALIGN(4);
    ".idata$2" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(. - __image_base__);
    . = ALIGN(8);
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(. - __image_base__);
    SORT(*)(.idata$5)
    ".idata$6" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$6))
    /* The DLL names come from each import library's tail member (...t.o). Every function's own
       member also has a 4-byte .idata$7, an address of the library's head that only serves to
       pull the head out of the archive; nothing in the image reads it, so it is discarded. */
    KEEP (SORT(*t.o)(.idata$7))
  }
  /* Empty, and then dropped, unless initialised writable data appears. */
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(.data2)
    *(SORT(.data$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(COMMON)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  /DISCARD/ :
  {
    *(.debug$S)
    *(.debug$T)
    *(.debug$F)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
    *(.idata$7)
  }
}
