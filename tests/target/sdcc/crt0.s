; Start-up for programs that the differential tests build with SDCC: set the
; stack to the top of memory, copy the initialised data from its image in the
; code area, run main and halt, which ends the run on the simulator. Nothing
; else of SDCC's own start-up or library is used but the routines the
; program itself calls (helpers, printf), and putchar is this file's.
	.module crt0
	.globl _main

	.area _HEADER (ABS)
	.org 0
	ld sp,#0
	call gsinit
	call _main
	halt

	; The order of the areas here is the order in memory.
	.area _HOME
	.area _CODE
	.area _INITIALIZER
	.area _GSINIT
gsinit:
	ld bc,#l__INITIALIZER
	ld a,b
	or a,c
	jr z,gsinit_done
	ld de,#s__INITIALIZED
	ld hl,#s__INITIALIZER
	ldir
gsinit_done:
	.area _GSFINAL
	ret

	.area _DATA
	.area _INITIALIZED
	.area _BSEG
	.area _BSS
	.area _HEAP

	; The program's output: putchar (SDCC's library calls it with the
	; character in HL and takes the result in DE) appends to a buffer that
	; the test reads after the run; what does not fit is dropped. Its code
	; and data lie past the program's own, which stand where they stood
	; without it.
	.area _TSWCODE
_putchar::
	ex de,hl
	ld hl,(_tsw_output_length)
	ld bc,#-1024
	add hl,bc
	ret c
	ld hl,(_tsw_output_length)
	ld bc,#_tsw_output
	add hl,bc
	ld (hl),e
	ld hl,(_tsw_output_length)
	inc hl
	ld (_tsw_output_length),hl
	ret

	.area _TSWDATA
_tsw_output_length::
	.ds 2
_tsw_output::
	.ds 1024
