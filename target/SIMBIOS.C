/* The kernel that compiled programs start on in the simulator, compiled by
   the system's own BIOS compile. It holds what a program compile needs of
   a BIOS and nothing of a board's hardware: the reset jump, the kernel
   directory whose address the word at address 3 gives, the start-up and
   exit routines the start-up stub calls and the variables it stores into.
   The simulator has RAM at every address, so the variables live with the
   code.

   exit: the exit code pushed by the caller (the stub pushes 0 after main
   returns) is stored at _exit_code and left in HL, the address exit was
   called from in HL'; then the Z180 halts at _exit, which ends the run on
   the simulator, and the Corvid loops there. The debugger knows the
   program ended by a stop at _exit, and reports the code and where it came
   from. */

/* The Corvid places code and data by origins, which the compile of a
   program on this kernel keeps: root code from the reset address,
   extended-memory code in its window and root variables growing down
   below the stack. The root code may take all the room up to the kernel's
   variables at C000h, as a Z180 program's may: a program's own root
   variables grow down from below the kernel's, and a compile whose code
   reaches them is refused. Root constants go with the root code: the
   Corvid keeps them apart only when told to, and an #rconorg here would
   name the root code's cache and move it. */
#if TARGETCPU == CRV
#rcodorg rootcode 0 0x0000 0xC000 apply
#xcodorg xmemcode 0x10 0xE000 0x1000 apply
#rvarorg rootdata 0 0xCFFF 0x1000 apply
#endif

#if TARGETCPU == CRV
#asm
kernel_corvid:: equ 1
#endasm
#else
#asm
kernel_corvid:: equ 0
#endasm
#endif

#asm
kernel_reset::
	jp kernel_start
	dw kernel_directory     ; address 3: where the directory is
	dw 0,0,0,0,0,0,0,0
	dw 0,0,0,0,0,0,0,0
	db 0,0,0
; Address 28h, where every statement's rst 28h goes: the simulator has no
; debugger, so the hook returns at once.
kernel_statement_hook::
	ret
	db 0,0,0,0,0,0,0
; Address 30h, where a root bouncer's rst 30h goes: the start-up code of a
; program that has one writes a jump to the universal bouncer here.
vrst30::
	ret
	nop
	nop

; The directory: the kernel's signature, then the fields the IDE reads of
; a board's kernel. Vectors and most layout words are 0 here; the RAM
; size code, layout byte and RAM start page give the layout the kernel's
; own compile makes (RAM pages 80h to A0h, the extended-memory window at
; E000h, root data two pages below it), which a program compiled after the
; serial link read this directory keeps. The simulated board's link finds
; the kernel's variables through it.
kernel_directory::
	db "TesselC"
	dw 0,0,0,0,0
	dw kernel_symbols           ; +17 (11h): the kernel's symbol table
	dw 0,0,0,0
	dw IOP_STACKORG-1           ; +27 (1Bh): the top of root data
	dw 0
	dw kernel_patch_byte        ; +31: the byte a stop request restores
	db 0,0                      ; +33: start-up value, saved patch byte
	dw 0,0,0
	dw kernel_variables         ; +41
	db 20h                      ; +43: RAM size code
	db 0E2h                     ; +44: layout byte
	dw 0,0
	db 0
	db 80h                      ; +50: RAM start page
	db 0,0

; The kernel's symbols, as a board keeps them for the IDE: the table's
; length, then each symbol's value (3 bytes, low byte first) and its name,
; whose last character has bit 7 set. IOP_USE_CRV says which processor
; the kernel was built for, which the IDE reads when it connects.
kernel_symbols::
	dw kernel_symbols_end-kernel_symbols-2
	db kernel_corvid,0,0
	db "IOP_USE_CR",0D6h       ; the last character, V, with bit 7
kernel_symbols_end::

; The kernel's variables, where the host reads and writes them. The stdio
; buffer is a count word, a pad word and the text; its flag is 1 while
; the text is the link's to take, 0 while the program may add to it. A
; program that wants a character sets the request byte and waits until the
; link clears it, with the character in the stdin byte.
kernel_variables::
	dw kernel_stdio             ; +0
	dw kernel_registers         ; +2
	db 0                        ; +4 stdio flag
	db 1                        ; +5 done flag
	db 0
	dw 0                        ; +7 watch work
	dw kernel_watch_record      ; +9
	db 0,0                      ; +11 watch work
	db 0                        ; +13 input request
	db 0                        ; +14 stdin byte
	db 0,0,0                    ; +15 stop request, sync flag, pulse
	db 0,0,0
	dw kernel_watch_area        ; +21 where watch code goes
	dw kernel_step_flag         ; +23 the serial link's step flag
	db 0,0,0,0
kernel_patch_byte::
	db 0
; The compiler places a watch's code at this fixed place of the kernel's
; area while the program stands, its variables above it.
kernel_watch_area:: equ 0F980h
kernel_watch_record::
	db 0,0,0,0,0,0,0,0,0,0
; The register frame of the stopped program, its interrupt state and the
; run request.
kernel_registers::
	dw 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
kernel_stdio::
	dw 0,0
	dw 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
	dw 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
	dw 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
	dw 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0

; Where root data begins: programs place code below it, up to the margin
; the compiler keeps, and their data above.
IOP_DATAORG:: equ 0C000h
; The program's stack runs from here up to DFFFh, in the same memory as its
; data (the simulator has no MMU): root data ends below it, so a deep frame
; never reaches a global.
IOP_STACKORG:: equ 0D000h
IOP_STACKSEGVAL:: equ 0

; The serial link's step variables, which the debugger asks of the
; helper below.
kernel_step_flag::
	db 0
kernel_step_word::
	dw 0

; Called by the start-up stub before anything else, with two words pushed
; that describe the memory layout; the simulator needs no set-up.
_startup::
	ret

AUX_STACK_PTR::
	dw 0
AUX_STACK_LIMIT::
	dw 0
STACK_LIMIT::
	dw 0
RST28SWT::
	dw 0
RST28SWT_OFF::
	db 0
_exit_code::
	dw 0

exit::
	pop de
	pop hl
	ld (_exit_code),hl
	push de
	exx
	pop hl
	exx
#endasm

#if TARGETCPU == CRV
#asm
_exit::
_exit2::
	jr _exit2
#endasm
#else
#asm
_exit::
_exit2::
	halt
	jr _exit2
; The step flag in HL, the step word in DE; the halt ends the helper where
; the simulated board reports a stop.
__bp_init::
	ld hl,kernel_step_flag
	ld de,kernel_step_word
	halt
; Extended-memory code that runs on past the end of a window page calls
; here with the next segment in A: the window (the MMU's CBR, port 38h)
; shows that segment, and the code goes on at the same physical address,
; now one page lower in the window. Every register comes back as it was,
; the flags too: the code around the call may hold any of them.
XMEM_PAGE_SWITCH::
	out0 (38h),a
	ex (sp),hl
	push af
	ld a,h
	sub 10h
	ld h,a
	pop af
	ex (sp),hl
	ret
#endasm
#endif

/* The BIOS compile follows the kernel's last code with a jump to the
   program's start-up stub. The stack starts at the top of memory, on the
   Corvid below the window that XPC maps, so that a long call does not
   move it. */
#if TARGETCPU == CRV
#asm
kernel_start::
	ld sp,0E000h
#endasm
#else
#asm
kernel_start::
	ld sp,0
#endasm
#endif
