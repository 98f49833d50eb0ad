; VDMCDROM.EXE - resident MSCDEX front end for DOS boxes under Windows NT
;
; Stays resident with a hook on INT 2Fh and gives DOS programs the MSCDEX interface
; (AX = 1500h..1510h and the installation check AX = 1100h). On the first MSCDEX call it
; has NTVDM load the virtual device driver VDMCDROM.DLL and from then on forwards every
; such call to it; when the driver cannot be loaded it answers as if no CD-ROM drive
; existed.
;
; Build:  nasm -f bin -o VDMCDROM.EXE vdmcdrom.asm
;
; The file is an MZ executable of exactly 923 bytes: a 512-byte header and a 411-byte load
; image. The code segment is the load segment, so image offset n is CS:n at run time, the
; device header lies at CS:0000h and no relocations are needed. Every offset below is
; fixed; the AT and CODE_END macros stop the assembly when one moves.

        bits 16
        cpu 8086

; ---------------------------------------------------------------------------------------
; Constants
; ---------------------------------------------------------------------------------------

; Layout of the file
HEADER_SIZE     equ 200h            ; 20h paragraphs
IMAGE_SIZE      equ 19Bh            ; 411 bytes
FILE_SIZE       equ HEADER_SIZE + IMAGE_SIZE
STACK_SEGMENT   equ 001Ah           ; first paragraph past the image
STACK_SIZE      equ 0200h
MIN_EXTRA       equ 21h             ; paragraphs beyond the image: the stack and one spare
RESIDENT_PARAS  equ 1Fh             ; prefix (10h) + image offsets 0000h..00EFh

; Program segment prefix
PSP_ENV_SEG     equ 002Ch           ; segment of the environment block

; DOS services (INT 21h, function in AH)
DOS_PRINT       equ 09h             ; DS:DX = "$"-terminated text
DOS_SET_VECTOR  equ 25h             ; AL = vector, DS:DX = handler
DOS_TSR         equ 31h             ; AL = return code, DX = paragraphs to keep
DOS_TRUE_VER    equ 3306h           ; BL.BH = true version
DOS_GET_VECTOR  equ 35h             ; AL = vector; ES:BX = handler
DOS_FREE        equ 49h             ; ES = block
DOS_EXIT        equ 4Ch             ; AL = return code

NTVDM_VERSION   equ 3205h           ; true version 5.50 (BL = 5, BH = 50)

; MSCDEX
MSCDEX_FN       equ 15h             ; AH of the CD-ROM functions
MSCDEX_LAST     equ 10h             ; highest function served (send device request)
FN_DRIVE_COUNT  equ 00h
FN_DRIVE_CHECK  equ 0Bh
MSCDEX_SIG      equ 0ADADh          ; drive check signature in BX
INSTALL_CHECK   equ 1100h
INSTALL_ASK     equ 0DADAh          ; word a caller pushes before INT 2Fh AX = 1100h
INSTALL_ANSWER  equ 0ADADh          ; what the pushed word becomes

; Interrupt frame as seen through BP after PUSH BP; MOV BP,SP
FRAME_FLAGS     equ 6               ; caller's FLAGS
FRAME_ABOVE     equ 8               ; the word the caller pushed before INT 2Fh
FLAG_CARRY      equ 01h

; Calls into NTVDM: the BOP instruction C4 C4 58 followed by the service number.
;   RegisterModule  DS:SI = DLL name, ES:DI = init entry, DS:BX = dispatch entry
;                   -> CF clear, AX = handle; CF set on failure
;   DispatchCall    AX = handle; the driver sees all other registers as they stand
%macro REGISTER_MODULE 0
        db 0C4h, 0C4h, 58h, 00h
%endmacro
%macro DISPATCH_CALL 0
        db 0C4h, 0C4h, 58h, 02h
%endmacro

; AT offset: the next byte lies at exactly this offset of the current section, or the
; assembly stops ("TIMES value ... is negative"). Used before every field and routine.
%macro AT 1
        times -(($ - $$) != (%1)) db 0
%endmacro

; CODE_END offset: a routine's slot ends here; the bytes it leaves are NOPs. A routine
; that runs past its slot stops the assembly.
%macro CODE_END 1
        times (%1) - ($ - $$) nop
%endmacro

; ---------------------------------------------------------------------------------------
; MZ header (512 bytes)
; ---------------------------------------------------------------------------------------

        section header start=0

        db 'MZ'
        dw FILE_SIZE % 512                      ; 02h bytes in the last page: 019Bh
        dw (FILE_SIZE + 511) / 512              ; 04h pages: 2
        dw 0                                    ; 06h relocation entries
        dw HEADER_SIZE / 16                     ; 08h header paragraphs: 20h
        dw MIN_EXTRA                            ; 0Ah minimum extra paragraphs
        dw 0FFFFh                               ; 0Ch maximum extra paragraphs
        dw STACK_SEGMENT                        ; 0Eh initial SS
        dw STACK_SIZE                           ; 10h initial SP
        dw 0                                    ; 12h checksum
        dw InstallResident                      ; 14h initial IP: 0134h
        dw 0                                    ; 16h initial CS
        dw 1Eh                                  ; 18h relocation table offset
        dw 0                                    ; 1Ah overlay number
        dw 0001h                                ; 1Ch
        AT 1Eh
        times HEADER_SIZE - ($ - $$) db 0

; ---------------------------------------------------------------------------------------
; Load image: resident part (image offsets 0000h..00EFh)
; ---------------------------------------------------------------------------------------

        section image start=HEADER_SIZE vstart=0

; CdDeviceHeader (22 bytes): a character-device header plus drive letter and unit count.
; Not linked into DOS's device chain; MSCDEX clients read it. The driver fills the last
; two bytes at registration.
CdDeviceHeader:
        dd 0FFFFFFFFh                           ; 00h next: none
        dw 0C840h                               ; 04h attributes: char, IOCTL, removable, generic IOCTL
        dw 0                                    ; 06h strategy entry: not used
        dw 0                                    ; 08h interrupt entry: not used
        db 'VDMCDROM'                           ; 0Ah device name
        dw 0                                    ; 12h reserved
        AT 14h
driveLetter:
        db 0                                    ; 14h first CD-ROM drive, 1 = A:
unitCount:
        db 1                                    ; 15h number of CD-ROM drives

        AT 16h
prevInt2F:
        dw 0, 0                                 ; previous INT 2Fh handler: offset, segment
        AT 1Ah
driverHandle:
        dw 0                                    ; RegisterModule's handle; 0 while there is none
        AT 1Ch
registrationTried:
        db 0                                    ; 1 once RegisterModule has been issued

        AT 1Dh
driverName:
        db 'VDMCDROM.DLL', 0
        AT 2Ah
initName:
        db 'VDDRegisterInit', 0
        AT 3Ah
dispatchName:
        db 'VDDDispatch', 0

; Int2FHandler - INT 2Fh entry
;   AX = 1100h with DADAh pushed: the pushed word becomes ADADh, AL = FFh
;   AH = 15h, AL <= 10h: forwarded to the driver (registered on the first such call), or
;                        the fallback answers while there is no driver
;   anything else: chained to the previous handler, which returns to the caller itself
; Returns: the driver's registers, and its carry in the caller's FLAGS; the fallback
;   answers change only what they name.
        AT 46h
Int2FHandler:
        cmp ah, MSCDEX_FN
        jne .notMscdex
        cmp al, MSCDEX_LAST
        ja .chain
        cmp word [cs:driverHandle], 0
        jne .forward
        cmp byte [cs:registrationTried], 1
        je .fallback
        call RegisterDriver
        jc .fallback
.forward:
        push ax                                 ; the driver takes the function from here
        mov ax, [cs:driverHandle]
        DISPATCH_CALL                           ; the driver patches the carry in the frame
        add sp, 2
        iret

.notMscdex:
        cmp ax, INSTALL_CHECK
        jne .chain
        push bp
        mov bp, sp
        cmp word [bp + FRAME_ABOVE], INSTALL_ASK
        jne .chainPopBp
        mov word [bp + FRAME_ABOVE], INSTALL_ANSWER
        pop bp
        mov al, 0FFh
        iret
.chainPopBp:
        pop bp
.chain:
        jmp far [cs:prevInt2F]

; Without a driver: no drives (00h), not a CD-ROM drive (0Bh), carry for the rest. The
; caller's flags come back from the frame, so only the carry of the last case changes.
.fallback:
        cmp al, FN_DRIVE_COUNT
        jne .notCount
        xor bx, bx
        iret
.notCount:
        cmp al, FN_DRIVE_CHECK
        jne .setCarry
        xor ax, ax
        mov bx, MSCDEX_SIG
        iret
.setCarry:
        push bp
        mov bp, sp
        or byte [bp + FRAME_FLAGS], FLAG_CARRY
        pop bp
        iret
        CODE_END 0AFh

; RegisterDriver - have NTVDM load VDMCDROM.DLL; issued once per DOS box
;   In:  nothing (called from Int2FHandler)
;   Out: CF clear and driverHandle set when the driver registered; CF set otherwise;
;        registrationTried = 1 either way
;   Destroys: nothing but the flags
        AT 0AFh
RegisterDriver:
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        push ds
        push es
        push cs
        pop ds
        push cs
        pop es
        mov si, driverName
        mov di, initName
        mov bx, dispatchName
        mov cx, cs                              ; CX:DX = CdDeviceHeader for VDDRegisterInit
        xor dx, dx
        REGISTER_MODULE
        jc .tried
        mov [driverHandle], ax
.tried:
        mov byte [registrationTried], 1         ; MOV and POP keep RegisterModule's carry
        pop es
        pop ds
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        ret
        CODE_END 0E4h

; ---------------------------------------------------------------------------------------
; Transient part: released when the program goes resident
; ---------------------------------------------------------------------------------------

        AT 0E4h
        times -(($ - $$) > RESIDENT_PARAS * 16 - 100h) db 0  ; resident code fits the kept block
msgNotNT:
        db 13, 10, 'VDMCDROM will run only under Windows NT.', 13, 10, '$'
        AT 111h
msgInstalled:
        db 13, 10, 'VDMCDROM is already installed.', 13, 10, '$'

; InstallResident - entry point; DS = ES = program segment prefix
;   Declines outside NTVDM and when a CD-ROM extension already answers (the exit code is
;   what the print call left in AL); otherwise frees the environment, hooks INT 2Fh and
;   stays resident with RESIDENT_PARAS paragraphs.
        AT 134h
InstallResident:
        mov ax, DOS_TRUE_VER
        int 21h
        cmp bx, NTVDM_VERSION
        je .inNtvdm
        mov dx, msgNotNT
.decline:
        push cs
        pop ds
        mov ah, DOS_PRINT
        int 21h
        mov ah, DOS_EXIT
        int 21h

.inNtvdm:
        stc                                     ; stays set when nobody answers
        mov ax, (MSCDEX_FN << 8) | FN_DRIVE_CHECK
        int 2Fh
        jc .install
        cmp bx, MSCDEX_SIG
        jne .install
        mov dx, msgInstalled
        jmp .decline

.install:
        mov es, [PSP_ENV_SEG]
        mov ah, DOS_FREE
        int 21h                                 ; failure does no harm
        mov ax, (DOS_GET_VECTOR << 8) | 2Fh
        int 21h
        mov [cs:prevInt2F], bx
        mov [cs:prevInt2F + 2], es
        push cs
        pop ds
        mov dx, Int2FHandler
        mov ax, (DOS_SET_VECTOR << 8) | 2Fh
        int 21h
        mov dx, RESIDENT_PARAS
        mov ax, (DOS_TSR << 8) | 0
        int 21h
        CODE_END IMAGE_SIZE
        AT IMAGE_SIZE
